// Where the keys of a graph window put the readout cursor, and which sample lies under the
// pointer: pure functions of the window's view.
#pragma once

enum class NavKey { Left, Right, PageUp, PageDown, Home, End };

// A window's view at one sample per pixel: first visible sample, plot width in pixels, samples
// of the recording, scroll maximum and whether the scroll bar is shown.
struct NavView
{
    int first = 0;
    int plotWidth = 1;
    int count = 0;
    int scrollMaximum = 0;
    bool scrollVisible = false;
};

// The sample a key moves to from current (the cursor's sample, -1 when the window has no
// cursor: the keys then start from the first sample a click could place): one sample for
// Left/Right, one plot width for Page Up/Page Down, the first or last sample for Home/End;
// limited to the recording. -1 for an empty recording.
int navTarget(NavKey key, int current, const NavView &view);

// The first visible sample that shows target where a click could place the cursor (strictly
// inside the plot): the view's own when it already does; otherwise the view moved by the page
// for Page Up/Page Down, or just far enough for the other keys; limited to the scroll range
// (0 without a scroll bar).
int navFirst(NavKey key, int current, int target, const NavView &view);

// The sample nearest to target that a click could place the cursor on with first visible
// sample `first`: first + 1 .. first + plotWidth - 1, below count; -1 when there is none.
int clickableSample(int target, int first, const NavView &view);

// The sample under pointer x at any compression (plot left edge PLOT_LEFT), limited to the
// visible samples of the recording; -1 for an empty recording.
int sampleAtX(int x, int first, int samplesPerPixel, int plotWidth, int count);
