// Span band and fit lines on the trend plot.
#include "display/spanpaint.h"

#include "display/displaystate.h"
#include "display/span.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int STO2_SERIES = 3;
constexpr double PERCENT = 100.0;

} // namespace

bool spanColumns(int from, int to, const SpanPaintView &v, const PlotGeometry &g, int *x0, int *x1)
{
    // Clips from..to to the visible samples first..first + spp * PlotWidth - 1, then divides by
    // spp. Example: first 1000, spp 4, width 200 shows 1000..1799; samples 900..1010 take columns
    // PlotLeft..PlotLeft + 2.
    const int64_t spp = std::max(v.spp, 1);
    const int64_t visible = spp * std::max(g.PlotWidth, 0);
    const int64_t a = std::max<int64_t>(from, v.first);
    const int64_t b = std::min<int64_t>(to, v.first + visible - 1);
    if (b < a)
        return false;
    *x0 = int(g.PlotLeft + (a - v.first) / spp);
    *x1 = int(g.PlotLeft + (b - v.first) / spp);
    return true;
}

void drawSpanBand(PlotCanvas &canvas, const PlotGeometry &g, const SpanPaintView &v)
{
    const std::optional<SampleSpan> span = windowSpan(v.w);
    int x0 = 0, x1 = 0;
    // No band without a span or when the span lies wholly off the view.
    if (!span || !spanColumns(span->from, span->to, v, g, &x0, &x1))
        return;
    // Inside the frames: the frame lines keep their colour.
    x0 = std::max(x0, g.PlotLeft + 1);
    x1 = std::min(x1, g.PlotRight - 1);
    canvas.fillRect(x0, g.HbTop + 1, x1, g.HbBottom - 1, SPAN_BAND_COLOUR);
    // The sensor plot gets the band only while it is shown.
    if (g.sensorShown)
        canvas.fillRect(x0, g.SensorTop + 1, x1, g.SensorBottom - 1, SPAN_BAND_COLOUR);
}

void drawFitLines(PlotCanvas &canvas, const PlotGeometry &g, const SpanPaintView &v)
{
    const QList<FitLine> &lines = windowFitLines(v.w);
    // logRate is taken as milliseconds per sample, so dt is the sample spacing in seconds; without
    // a positive rate nothing is drawn.
    if (lines.isEmpty() || v.logRate <= 0)
        return;
    const double dt = double(v.logRate) / 1000.0;
    for (const FitLine &f : lines) {
        // `!(f.tauS > 0)` also drops a NaN time constant; series outside 0..3 and hidden ones are
        // skipped.
        if (f.series < 0 || f.series > STO2_SERIES || !(f.tauS > 0) || !DataVisible[f.series])
            continue;
        const bool sto2 = f.series == STO2_SERIES;
        const ValueRange r = sto2 ? sto2Range(v.offset) : hbRange(v.offset, v.ampIndex);
        int x0 = 0, x1 = 0;
        // The line stops at the recording's last sample even when the fit reaches further.
        if (!spanColumns(f.from, std::min(f.to, v.count - 1), v, g, &x0, &x1))
            continue;
        canvas.setPen(FIT_LINE_COLOUR, 1);
        const int64_t spp = std::max(v.spp, 1);
        for (int x = x0; x <= x1; ++x) {
            // The sample at the column's start, or the extreme itself in its column.
            const int64_t i = std::max<int64_t>(f.from, v.first + (x - g.PlotLeft) * spp);
            const double t = double(i - f.from) * dt;
            // The curve starts at a - b when t is 0 and rises toward a; with tauS 10, at t = 10 s
            // it is at a - b/e.
            double y = f.a - f.b * std::exp(-t / f.tauS);
            // Values for this series are divided by 100 before they are mapped onto sto2Range.
            if (sto2)
                y /= PERCENT;
            const int py = mapValue(y, r, g.HbTop, g.HbBottom);
            // Each fit starts with a move, so separate fits are not joined.
            if (x == x0)
                canvas.moveTo(x, py);
            else
                canvas.lineTo(x, py);
        }
    }
}
