// Internal entry of the trend plot renderer: the same paint with a choice of how the curves
// are passed to the canvas (display/trendcurves.h).
#pragma once

#include "display/trendcurves.h"
#include "display/trendplot.h"

TrendPlotResult paintTrendPlot(QPainter &painter, const QSize &size, int w,
                               const TrendPlotControls &controls, CurveDrawing drawing);
