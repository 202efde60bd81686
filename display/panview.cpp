// Panning a graph window by moving its picture.
#include "display/panview.h"

#include "display/displaystate.h"
#include "display/span.h"
#include "store/store.h"

#include <QFont>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// What a window's surface holds: the view it was painted at, and a digest of everything else
// the picture shows, so that a change that forgot to ask for a repaint is not moved around.
struct Picture
{
    // While false planPan refuses every move; only a whole paint noted by notePainted sets it.
    bool known = false;
    QSize size;
    // The first visible sample the held pixels were painted from.
    int64_t first = 0;
    int spp = 0;
    uint64_t digest = 0;
};

// Folds each byte in by xor then multiply, so both values and their order change the result.
class Digest
{
public:
    void add(int64_t v)
    {
        // Bytes come in the machine's own order; digests are only compared with each other inside
        // one run.
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        for (unsigned char b : bytes)
            m_value = (m_value ^ b) * 0x100000001b3ULL;
    }
    void add(const QString &text)
    {
        // The length goes in first, so "ab" then "c" differs from "a" then "bc".
        add(int64_t(text.size()));
        for (QChar c : text)
            add(int64_t(c.unicode()));
    }
    uint64_t value() const { return m_value; }

private:
    uint64_t m_value = 0xcbf29ce484222325ULL;
};

// Everything window w's picture shows besides its first sample and its size.
uint64_t viewDigest(int w, const TrendPlotControls &controls)
{
    Digest d;
    const WINDOW_INFO_TYPE &win = WinInfo[w];
    d.add(win.DataNo);
    d.add(win.SamplesPerPixel);
    d.add(win.Offset);
    d.add(win.TimeGrid);
    d.add(controls.ampIndex);
    d.add(controls.sensorIndex);
    d.add(controls.scrollVisible);
    d.add(controls.locale.name());
    d.add(storeWindow().averagingIndex());
    for (int k = 0; k < SERIES_COUNT; ++k) {
        d.add(DataVisible[k]);
        d.add(int64_t(DataColor[k].rgba()));
    }
    d.add(CursorWindow);
    d.add(CursorIndex);
    if (win.DataNo >= 0 && win.DataNo < SLOT_COUNT) {
        const int slot = win.DataNo;
        const DATA_INFO_TYPE &info = DataInfo[slot];
        d.add(slotEntries(slot));
        d.add(info.Ex_count);
        d.add(info.Log_Rate);
        // Doubles are scaled and truncated, so changes finer than the scale's step leave the
        // digest as it was; the fit lines below work the same way.
        d.add(int64_t(info.Log_start * 86400000.0));
        d.add(info.Rev2);
        d.add(info.Log_Range[0]);
        d.add(info.Log_Range[1]);
        // Events are read up to the first negative entry or EVENT_MAX.
        for (int n = 0; n < EVENT_MAX && EventList[slot][n] >= 0; ++n)
            d.add(EventList[slot][n]);
    }
    if (const std::optional<SampleSpan> span = windowSpan(w)) {
        d.add(span->from);
        d.add(span->to);
    }
    for (const FitLine &f : windowFitLines(w)) {
        d.add(f.series);
        d.add(f.from);
        d.add(f.to);
        d.add(int64_t(f.a * 1e9));
        d.add(int64_t(f.b * 1e9));
        d.add(int64_t(f.tauS * 1e9));
    }
    return d.value();
}

// One held picture per window, indexed like WinInfo.
Picture pictures[SLOT_COUNT];

bool validWindow(int w)
{
    return w >= 0 && w < SLOT_COUNT;
}

} // namespace

PanStep planPan(int w, const QSize &size, const QFont &font, const TrendPlotControls &controls,
                double pixelRatio)
{
    if (!validWindow(w))
        return {};
    Picture &held = pictures[w];
    const int64_t first = firstVisible(controls);
    const int spp = std::max(WinInfo[w].SamplesPerPixel, 1);
    // Only whole ratios of at least 1 allow a move, so a shift of logical pixels lands on whole
    // device pixels.
    const bool whole = pixelRatio >= 1 && pixelRatio == std::floor(pixelRatio);
    // Any mismatch forgets the picture, so no move happens until a whole paint is noted again.
    if (!held.known || held.size != size || held.spp != spp || !whole ||
        (first - held.first) % spp != 0 || held.digest != viewDigest(w, controls)) {
        held.known = false;
        return {};
    }
    const PlotEdgeZones zones = plotEdgeZones(font, size, w, controls, held.first, first);
    // Example: held first 1000, now 1030, 3 samples per pixel: 30 divides evenly, columns is 10
    // and the pixels move 10 to the left.
    const int64_t columns = (first - held.first) / spp;
    const QRect moved(zones.left, 0, zones.right - zones.left, size.height());
    // A shift as wide as the zone would keep no pixel, so a whole repaint is asked for instead.
    if (moved.width() <= 0 || std::abs(columns) >= moved.width()) {
        held.known = false;
        return {};
    }
    PanStep step;
    step.move = true;
    step.dx = int(-columns);
    step.moved = moved;
    // Everything but the moved pixels' landing place is repainted; moved x 50 to 449 with dx -10
    // keeps 50 to 439, and the edge zones plus strip 440 to 449 are painted.
    step.repaint = QRegion(QRect(QPoint(0, 0), size)) - (moved.translated(step.dx, 0) & moved);
    // The held view advances now, as the caller scrolls the surface by this step.
    held.first = first;
    return step;
}

bool notePainted(int w, const QSize &size, const TrendPlotControls &controls, bool whole)
{
    // A window outside 0 to SLOT_COUNT - 1 reports true and records nothing.
    if (!validWindow(w))
        return true;
    Picture &held = pictures[w];
    const int64_t first = firstVisible(controls);
    const int spp = std::max(WinInfo[w].SamplesPerPixel, 1);
    const uint64_t digest = viewDigest(w, controls);
    if (whole) {
        held = {true, size, first, spp, digest};
        return true;
    }
    // A partial paint is trusted only when it matches the held picture exactly; otherwise false
    // and the picture is forgotten.
    if (held.known && held.size == size && held.first == first && held.spp == spp &&
        held.digest == digest)
        return true;
    held.known = false;
    return false;
}

void forgetPicture(int w)
{
    // w of -1 forgets every window's picture; any other value only that window's.
    for (int k = 0; k < SLOT_COUNT; ++k)
        if (w == -1 || w == k)
            pictures[k].known = false;
}
