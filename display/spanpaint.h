// The measuring span's band and the recovery fit lines on a trend plot, drawn by the trend
// plot's paint when a span or a fit is set for the window's recording.
#pragma once

#include "display/plotcanvas.h"
#include "display/plotgeometry.h"

#include <QColor>

// The band: light blue, translucent, over both plots.
inline const QColor SPAN_BAND_COLOUR(0, 120, 215, 56);
// The fit lines: black, one pixel, over the curves they follow.
inline const QColor FIT_LINE_COLOUR(0, 0, 0);

// What the band and the lines need of the paint.
struct SpanPaintView
{
    int w = 0;
    int64_t first = 0; // first visible sample J
    int spp = 1;
    int count = 0;
    int offset = 0;
    int ampIndex = 2;
    int64_t logRate = 0;
};

// The columns x0..x1 (inclusive) the samples from..to take on the plot; false when none of
// them is visible.
bool spanColumns(int from, int to, const SpanPaintView &v, const PlotGeometry &g, int *x0, int *x1);
void drawSpanBand(PlotCanvas &canvas, const PlotGeometry &g, const SpanPaintView &v);
void drawFitLines(PlotCanvas &canvas, const PlotGeometry &g, const SpanPaintView &v);
