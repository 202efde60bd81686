// The measuring span of each recording on screen: two sample positions, kept with the
// recording (a window that takes another recording shows that recording's span), and the fit
// lines drawn over it. Also the graph window the measurements follow. Free of widgets.
#pragma once

#include "measure/measureindex.h"

#include <functional>
#include <optional>

// The graph window (0..3) the measure panel follows: the last one focused, given a span or a
// cursor by the keys; -1 none.
extern int32_t MeasureWindow;

// The span of window w's recording, samples inclusive and inside the recording; absent when
// none is set (or the window is free).
std::optional<SampleSpan> windowSpan(int w);
// The end the span was started from (the press of a drag, the cursor of the first Shift key);
// -1 without a span.
int spanAnchor(int w);
// The end that moves (the pointer's sample of a drag, the last key's); -1 without a span.
int spanEnd(int w);
// Sets window w's span from anchor to end, in either order, limited to the recording.
// Nothing for a free window or an empty recording.
void setWindowSpan(int w, int anchor, int end);
void clearWindowSpan(int w);
// Every span and fit line gone, MeasureWindow -1 (start-up, tests).
void ResetSpans();

// A recovery fit drawn over the Hb plot as a thin line: y(t) = a - b * exp(-(t - t_ext) / tau)
// in the series' unit (mM, StO2 in %), t in seconds on the time grid, from sample `from`
// (the extreme, t_ext) to sample `to`.
struct FitLine
{
    int series = 0; // 0 OXHb .. 3 StO2
    int from = 0;
    int to = 0;
    double a = 0, b = 0, tauS = 1;
};
// The fit lines of window w's recording (at most one per NIRS series).
const QList<FitLine> &windowFitLines(int w);
void setWindowFitLines(int w, const QList<FitLine> &lines);

// Called after every change of a span or of MeasureWindow (the panel listens; one listener).
void setSpanListener(std::function<void()> listener);
void notifySpanListener();
