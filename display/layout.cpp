// Graph-window placement, scroll ranges, record moves and the release of windows.
#include "display/layout.h"
#include "display/displaystate.h"
#include "display/plotgeometry.h"

#include <algorithm>

// order lists the checked windows by rank; place entries of unchecked windows stay as default
// QRects.
GraphArrangement arrangeGraphs(const bool checked[SLOT_COUNT], int arrangeMode, QSize area)
{
    GraphArrangement a;
    int order[SLOT_COUNT] = {};
    for (int w = 0; w < SLOT_COUNT; ++w) {
        a.shown[w] = checked[w];
        if (checked[w])
            order[a.shownCount++] = w;
    }
    const int n = a.shownCount;
    if (n == 0)
        return a;
    const int cw = area.width();
    const int ch = area.height();
    for (int k = 0; k < n; ++k) {
        QRect &r = a.place[order[k]];
        if (n == 1) {
            r = QRect(0, 0, cw, ch);
        } else if (arrangeMode == ARRANGE_STACKED || n == 2) {
            // Example: height 601, three stacked: ch / n is 200, rows at 0, 200 and 400, and the
            // last pixel row stays grey.
            r = QRect(0, k * (ch / n), cw, ch / n);
        } else {
            // k 0 top left, 1 bottom left, 2 top right, 3 bottom right; with three shown the
            // bottom-right quarter stays empty.
            r = QRect(k < 2 ? 0 : cw / 2, k % 2 == 0 ? 0 : ch / 2, cw / 2, ch / 2);
        }
    }
    a.arrangeVisible = n > 2;
    return a;
}

int plotWidthOf(int surfaceWidth)
{
    // A surface narrower than PLOT_MARGIN still gets one column, so callers never divide by zero.
    return std::max(1, surfaceWidth - PLOT_MARGIN);
}

int maxSamplesPerPixelOf(int count, int plotWidth)
{
    if (plotWidth < 1 || count <= plotWidth)
        return 1;
    // Rounds up: 1001 samples on 500 columns gives 2 + 1 = 3.
    return count / plotWidth + (count % plotWidth != 0 ? 1 : 0);
}

ScrollFit fitScrollRange(const ScrollRange &current, int plotWidth, int count)
{
    ScrollFit fit;
    fit.scroll = current;
    const bool longer = plotWidth < count;
    // No bar and a measurement that fits: changed stays false and the window is left alone.
    if (!current.visible && !longer)
        return fit;
    // samplesPerPixel keeps its default of 1, so every change returns the window to one sample per
    // pixel; maxSamplesPerPixel stays 1 when the bar goes.
    fit.changed = true;
    if (longer) {
        fit.scroll.visible = true;
        // Example: 1200 samples on 500 columns gives maximum 700; a shown bar at 900 is clamped to
        // 700, a new bar starts at 0, and the compression limit is 3.
        fit.scroll.maximum = count - plotWidth;
        fit.scroll.position =
            current.visible ? std::clamp(current.position, 0, fit.scroll.maximum) : 0;
        fit.maxSamplesPerPixel = maxSamplesPerPixelOf(count, plotWidth);
    } else {
        fit.scroll.visible = false;
        fit.scroll.position = 0;
    }
    return fit;
}

void moveWindowRecord(int to, int from)
{
    WINDOW_INFO_TYPE &t = WinInfo[to];
    const WINDOW_INFO_TYPE &f = WinInfo[from];
    t.DataNo = f.DataNo;
    t.TimeGrid = f.TimeGrid;
    t.Offset = f.Offset;
    t.SamplesPerPixel = f.SamplesPerPixel;
    t.MaxSamplesPerPixel = f.MaxSamplesPerPixel;
    // LinkBase, LinkHold and the control references stay with window `to`.
    t.LastPos = f.LastPos;
}

WindowRelease releaseWindow(int w, const std::function<void(int to, int from)> &moved)
{
    WindowRelease r;
    // A WindowCount above SLOT_COUNT is capped, so the moves below stay inside WinInfo.
    const int count = std::min(WindowCount, SLOT_COUNT);
    if (w < 0 || w >= count)
        return r;
    const int slot = WinInfo[w].DataNo;
    if (slot < 0 || slot >= SLOT_COUNT || !DataInfo[slot].Enable)
        return r;
    r.done = true;
    // A cursor in this window or behind it would now point into another recording.
    if (CursorWindow >= w) {
        CursorWindow = -1;
        CursorIndex = -1;
        r.cursorRemoved = true;
    }
    // Example: w 1 with four in use: 1 takes 2, 2 takes 3, and window 3 is freed.
    for (int k = w; k < count - 1; ++k) {
        moveWindowRecord(k, k + 1);
        if (moved)
            moved(k, k + 1);
    }
    r.freed = count - 1;
    ResetWindowInfo(r.freed);
    // The slot is disabled only after every record has moved.
    DataInfo[slot].Enable = false;
    WindowCount = count - 1;
    r.single = WindowCount < 2;
    r.none = WindowCount == 0;
    if (r.none)
        CurDeviceType = 0;
    return r;
}

WindowRelease releaseAllWindows(const std::function<void(int w)> &freed)
{
    for (int w = 0; w < WindowCount && w < SLOT_COUNT; ++w) {
        // DataNo is read before ResetWindowInfo runs on this record, and freed(w) runs while the
        // later windows still hold theirs.
        const int slot = WinInfo[w].DataNo;
        ResetWindowInfo(w);
        if (freed)
            freed(w);
        if (slot >= 0 && slot < SLOT_COUNT)
            DataInfo[slot].Enable = false;
    }
    WindowCount = 0;
    CurDeviceType = 0;
    CursorWindow = -1;
    CursorIndex = -1;
    WindowRelease r;
    // Set every time, even when no window was in use; freed stays -1.
    r.done = true;
    r.cursorRemoved = true;
    r.single = true;
    r.none = true;
    return r;
}
