// Geometry and state rules of the graph-window layout: where the shown windows go in the
// graph area, a window's scroll range after a resize, and what closing one window or all of
// them does to the window records and the store. Free of widgets; the main window applies the
// results to its controls.
#pragma once

#include "store/store.h"

#include <QRect>
#include <QSize>
#include <functional>

// Arrangement of three or four shown windows (ArrangeMode).
inline constexpr int ARRANGE_STACKED = 0;
inline constexpr int ARRANGE_COLUMNS = 1;

// Place of a hidden graph panel.
inline constexpr QRect HIDDEN_PANEL_RECT{0, 0, 200, 100};

struct GraphArrangement
{
    bool shown[SLOT_COUNT] = {};
    QRect place[SLOT_COUNT]; // the shown windows' places in the graph area
    int shownCount = 0;
    bool arrangeVisible = false; // the "Arrangement" group; unchanged when shownCount is 0
};

// Lays out the windows whose check box is checked, by rank, in an area of the given client
// size: one fills it; two are always stacked; three or four are stacked or in two columns
// (top left, bottom left, top right, bottom right). Sizes truncate; leftovers stay grey.
GraphArrangement arrangeGraphs(const bool checked[SLOT_COUNT], int arrangeMode, QSize area);

// A window's horizontal scroll bar as the layout sees it (positions count samples).
struct ScrollRange
{
    bool visible = false;
    int maximum = 0;
    int position = 0;
};

struct ScrollFit
{
    ScrollRange scroll;
    int samplesPerPixel = 1;
    int maxSamplesPerPixel = 1;
    bool changed = false; // false: leave the window as it is
};

// Width of the plot on a drawing surface of the given width (at least 1).
int plotWidthOf(int surfaceWidth);
// Largest compression: count samples fit plotWidth columns (count / plotWidth rounded up,
// at least 1).
int maxSamplesPerPixelOf(int count, int plotWidth);
// The scroll range after a panel resize, for a measurement of count samples on a plot of
// plotWidth columns: a scroll bar appears (at 0) or stays (position clamped) while the
// measurement is longer than the plot, and disappears (at 0) when it fits. Any change
// returns the window to one sample per pixel.
ScrollFit fitScrollRange(const ScrollRange &current, int plotWidth, int count);

// Window `to` takes the measurement and view of window `from` (DataNo, TimeGrid, Offset,
// SamplesPerPixel, MaxSamplesPerPixel, LastPos); LinkBase and LinkHold stay with the window.
void moveWindowRecord(int to, int from);

// What the main window does to its controls once windows have let their recordings go.
struct WindowRelease
{
    bool done = false;          // false: nothing changed and there is nothing to apply
    int freed = -1;             // the window whose controls become free, -1 none
    bool cursorRemoved = false; // the readout cursor is gone: the readout is hidden
    bool single = false;        // under two windows left: "Disp. Select" hidden, Interlock off
    bool none = false;          // no window left: the status bar's device type is cleared
};

// Window w (0..3) lets its recording go: its slot is freed, the windows after it move up one
// (their records, by moveWindowRecord) and the last window in use is left free; WindowCount
// drops by one, and CurDeviceType becomes 0 with the last window. A readout cursor in window w
// or behind it is removed. A window that shows no recording, or a w outside the windows in use,
// changes nothing (done false). moved(to, from) runs after each record move, before the next one
// and before the count changes: the window's controls follow there, as their handlers read the
// records.
WindowRelease releaseWindow(int w, const std::function<void(int to, int from)> &moved = {});

// Close All: every window in use lets its recording go, in order; freed(w) runs once window w's
// record is free, while the windows after it still hold theirs. Then WindowCount and
// CurDeviceType are 0 and the readout cursor is removed. Always done, with nothing in use too.
WindowRelease releaseAllWindows(const std::function<void(int w)> &freed = {});
