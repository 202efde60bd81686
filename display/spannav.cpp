// Cursor keys and pointer positions of the graph windows.
#include "display/spannav.h"

#include "display/plotgeometry.h"

#include <algorithm>

namespace {

// The last sample's index; -1 for an empty recording, which makes the later clamps and the `hi <
// lo` test in clickableSample come out empty.
int lastSample(const NavView &v)
{
    return v.count - 1;
}

// True when the clamp leaves sample unchanged, so it already lies where a click in the view
// starting at first could place the cursor; a -1 result never equals a sample of the recording.
bool showsAsCursor(int sample, int first, const NavView &v)
{
    return clickableSample(sample, first, v) == sample;
}

} // namespace

int clickableSample(int target, int first, const NavView &v)
{
    // Both end columns are left out. For example, first 100, plotWidth 500 and count 1000 give
    // 101..599; with count 101, hi is 100, which is below lo, so there is none.
    const int lo = first + 1;
    const int hi = std::min(first + v.plotWidth - 1, lastSample(v));
    if (hi < lo)
        return -1;
    return std::clamp(target, lo, hi);
}

int navTarget(NavKey key, int current, const NavView &v)
{
    if (v.count <= 0)
        return -1;
    const int first = v.scrollVisible ? v.first : 0;
    // The cursor is placed afresh when there is none or it lies past the recording's end.
    const bool fresh = current < 0 || current > lastSample(v);
    int base = fresh ? clickableSample(first + 1, first, v) : current;
    // Without a clickable sample (the view lies past the recording) the keys start from sample 0.
    if (base < 0)
        base = 0;
    int target = base;
    switch (key) {
    case NavKey::Left:
        target = fresh ? base : base - 1;
        break;
    case NavKey::Right:
        target = fresh ? base : base + 1;
        break;
    case NavKey::PageUp:
        target = base - v.plotWidth;
        break;
    case NavKey::PageDown:
        target = base + v.plotWidth;
        break;
    case NavKey::Home:
        target = 0;
        break;
    case NavKey::End:
        target = lastSample(v);
        break;
    }
    return std::clamp(target, 0, lastSample(v));
}

int navFirst(NavKey key, int current, int target, const NavView &v)
{
    if (!v.scrollVisible)
        return 0;
    const int first = v.first;
    if (showsAsCursor(target, first, v))
        return first;
    // std::max keeps the clamp's upper bound at or above 0 even when scrollMaximum is negative.
    auto limit = [&v](int f) { return std::clamp(f, 0, std::max(v.scrollMaximum, 0)); };
    // Paging moves the view by as much as the cursor moves, so the cursor keeps its column: first
    // 1000, current 1200 and width 500 give target 1700 and view 1500.
    if ((key == NavKey::PageUp || key == NavKey::PageDown) && current >= 0) {
        const int paged = limit(first + (target - current));
        if (showsAsCursor(target, paged, v))
            return paged;
    }
    // Just far enough: the target lands next to the edge it came in from.
    if (target > first)
        return limit(target - (v.plotWidth - 1));
    // Moving left puts target one column in from the left edge; moving right, target - 499 for
    // width 500 puts it at the last clickable column.
    return limit(target - 1);
}

int sampleAtX(int x, int first, int samplesPerPixel, int plotWidth, int count)
{
    if (count <= 0)
        return -1;
    // In long long, column * spp cannot overflow int; a negative first still clamps into
    // lo..lastVisible. Example: x = PLOT_LEFT + 10, first 200, spp 4 gives 240.
    const long long spp = std::max(samplesPerPixel, 1);
    const long long column = std::clamp(x - PLOT_LEFT, 0, std::max(plotWidth - 1, 0));
    const long long lastVisible =
        std::min<long long>(count - 1, first + spp * std::max(plotWidth, 1) - 1);
    const long long lo = std::min<long long>(std::max(first, 0), lastVisible);
    return int(std::clamp<long long>(first + column * spp, lo, lastVisible));
}
