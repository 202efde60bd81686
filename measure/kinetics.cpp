// Recovery kinetics: extreme, baseline, half-recovery time and the monoexponential fit, whose
// time constant is searched on a log scale with the two linear parameters in closed form.
#include "kinetics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A power of r below this adds nothing a double can hold to sums of order one.
constexpr double NEGLIGIBLE = 1e-20;
// Points of the coarse search over log tau, before the golden-section refinement.
constexpr int GRID_POINTS = 20;
// Width of the final bracket in log tau.
constexpr double LOG_TAU_TOLERANCE = 1e-6;
// Range of tau: from this many sample intervals to this many times the fitted duration.
constexpr double TAU_MIN_SAMPLES = 2.0;
constexpr double TAU_MAX_DURATIONS = 10.0;

// The fit's data: values centred on their weighted mean, 0 where unused; weights 0 or 1.
struct FitData
{
    const double *yc;
    const double *w;
    int end;    // one past the last weighted sample
    double n;   // weighted samples
    double sst; // sum of squares about the mean
    double dt;
};

struct Trial
{
    double sse;
    double a, b; // around the mean: y = ybar + a - b x
};

// The least-squares line of y against x = r^k for r = exp(-dt / tau).
Trial evaluate(const FitData &d, double tau)
{
    const double r = std::exp(-d.dt / tau);
    double x0 = 1.0, x1 = r, x2 = r * r, x3 = x2 * r;
    const double r4 = x2 * x2;
    double sx0 = 0, sx1 = 0, sx2 = 0, sx3 = 0;
    double sxx0 = 0, sxx1 = 0, sxx2 = 0, sxx3 = 0;
    double sxy0 = 0, sxy1 = 0, sxy2 = 0, sxy3 = 0;
    int k = 0;
    bool vanished = false;
    for (; k + 4 <= d.end; k += 4) {
        const double *w = d.w + k;
        const double *y = d.yc + k;
        sx0 += w[0] * x0, sx1 += w[1] * x1, sx2 += w[2] * x2, sx3 += w[3] * x3;
        sxx0 += w[0] * x0 * x0, sxx1 += w[1] * x1 * x1, sxx2 += w[2] * x2 * x2,
            sxx3 += w[3] * x3 * x3;
        sxy0 += y[0] * x0, sxy1 += y[1] * x1, sxy2 += y[2] * x2, sxy3 += y[3] * x3;
        x0 *= r4, x1 *= r4, x2 *= r4, x3 *= r4;
        if ((k & 1023) == 0 && x0 < NEGLIGIBLE) {
            vanished = true;
            break;
        }
    }
    double sx = sx0 + sx1 + sx2 + sx3;
    double sxx = sxx0 + sxx1 + sxx2 + sxx3;
    double sxy = sxy0 + sxy1 + sxy2 + sxy3;
    for (double x = x0; !vanished && k < d.end; ++k, x *= r) {
        sx += d.w[k] * x;
        sxx += d.w[k] * x * x;
        sxy += d.yc[k] * x;
    }
    const double sxxc = sxx - sx * sx / d.n;
    if (!(sxxc > 1e-14 * sxx))
        return {d.sst, 0.0, 0.0}; // x nearly constant: nothing to fit
    const double slope = sxy / sxxc;
    return {std::max(0.0, d.sst - sxy * slope), -slope * sx / d.n, -slope};
}

} // namespace

ExpFit fitExponential(const double *y, const uint8_t *weight, int count, double dt)
{
    ExpFit fit;
    double n = 0, sum = 0;
    int end = 0;
    for (int k = 0; k < count; ++k) {
        if (weight[k]) {
            n += 1;
            sum += y[k];
            end = k + 1;
        }
    }
    if (n < FIT_MIN_SAMPLES || !(dt > 0))
        return fit;
    const double mean = sum / n;
    thread_local std::vector<double> yc, w;
    yc.assign(size_t(end), 0.0);
    w.assign(size_t(end), 0.0);
    double sst = 0;
    for (int k = 0; k < end; ++k) {
        if (weight[k]) {
            yc[size_t(k)] = y[k] - mean;
            w[size_t(k)] = 1.0;
            sst += yc[size_t(k)] * yc[size_t(k)];
        }
    }
    fit.ok = true;
    if (sst == 0) { // a flat line: no time constant to find
        fit.atBound = true;
        fit.a = mean;
        return fit;
    }
    const FitData d{yc.data(), w.data(), end, n, sst, dt};
    const double lo = std::log(TAU_MIN_SAMPLES * dt);
    const double hi = std::log(TAU_MAX_DURATIONS * std::max(dt, (end - 1) * dt));
    auto sse = [&](double u) {
        ++fit.evaluations;
        return evaluate(d, std::exp(u)).sse;
    };

    const double step = (hi - lo) / (GRID_POINTS - 1);
    int best = 0;
    double bestSse = 0;
    for (int g = 0; g < GRID_POINTS; ++g) {
        const double s = sse(lo + g * step);
        if (g == 0 || s < bestSse) {
            best = g;
            bestSse = s;
        }
    }
    // Golden section between the grid neighbours of the best point.
    double a = lo + std::max(best - 1, 0) * step;
    double b = lo + std::min(best + 1, GRID_POINTS - 1) * step;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double c = b - g * (b - a), e = a + g * (b - a);
    double fc = sse(c), fe = sse(e);
    while (b - a > LOG_TAU_TOLERANCE) {
        if (fc <= fe) {
            b = e, e = c, fe = fc;
            c = b - g * (b - a);
            fc = sse(c);
        } else {
            a = c, c = e, fc = fe;
            e = a + g * (b - a);
            fe = sse(e);
        }
    }
    const double u = (a + b) / 2;
    fit.atBound = u - lo < 2 * LOG_TAU_TOLERANCE || hi - u < 2 * LOG_TAU_TOLERANCE;
    fit.tauS = std::exp(u);
    const Trial t = evaluate(d, fit.tauS);
    fit.a = mean + t.a;
    fit.b = t.b;
    fit.r2 = 1.0 - t.sse / sst;
    return fit;
}

QString kineticsGapText(KineticsGap gap, bool baseline)
{
    switch (gap) {
    case KineticsGap::TooFewSamples:
        return baseline ? QStringLiteral("no samples") : QStringLiteral("fewer than 5 samples");
    case KineticsGap::ExtremeInBaseline:
        return QStringLiteral("extreme inside the baseline window");
    case KineticsGap::NoRecovery:
        return QStringLiteral("no recovery");
    case KineticsGap::None:
    case KineticsGap::NotNirs:
        break;
    }
    return {};
}

namespace {

Kinetics allAbsent(KineticsGap gap)
{
    Kinetics k;
    k.baselineGap = k.halfGap = k.fitGap = gap;
    return k;
}

// Samples of the baseline window: those whose time from the span's start is below seconds.
int baselineSamples(double seconds, int intervalMs)
{
    if (!(seconds > 0) || intervalMs <= 0)
        return 0;
    const double samples = seconds * 1000.0 / intervalMs;
    return samples >= SAMPLE_MAX ? SAMPLE_MAX : int(std::ceil(samples - 1e-9));
}

void findHalf(const MeasureIndex &index, MeasureSeries series, SampleSpan span, bool rising,
              Kinetics &k)
{
    const double depth = *k.baseline - *k.extreme; // > 0 for a dip, < 0 for a peak
    if (rising ? !(depth > 0) : !(depth < 0)) {
        k.halfGap = KineticsGap::NoRecovery;
        return;
    }
    const double threshold = *k.extreme + depth / 2;
    for (int i = k.extremeAt + 1; i <= span.to; ++i) {
        if (!index.used(i))
            continue;
        const double v = measureValue(index.samples()[i], series);
        if (rising ? v >= threshold : v <= threshold) {
            k.halfAt = i;
            k.tHalfS = (i - k.extremeAt) * index.intervalMs() / 1000.0;
            return;
        }
    }
    k.halfGap = KineticsGap::NoRecovery;
}

void fitRecovery(const MeasureIndex &index, MeasureSeries series, SampleSpan span, bool rising,
                 Kinetics &k)
{
    const int count = span.to - k.extremeAt + 1;
    thread_local std::vector<double> y;
    thread_local std::vector<uint8_t> w;
    y.resize(size_t(count));
    w.resize(size_t(count));
    const SAMPLE_TYPE *s = index.samples() + k.extremeAt;
    for (int j = 0; j < count; ++j) {
        w[size_t(j)] = index.used(k.extremeAt + j) ? 1 : 0;
        y[size_t(j)] = w[size_t(j)] ? measureValue(s[j], series) : 0.0;
    }
    const ExpFit fit = fitExponential(y.data(), w.data(), count, index.intervalMs() / 1000.0);
    if (!fit.ok) {
        k.fitGap = KineticsGap::TooFewSamples;
        return;
    }
    // A recovery runs from the extreme back towards the asymptote a: up after a dip.
    if (fit.atBound || (rising ? !(fit.b > 0) : !(fit.b < 0))) {
        k.fitGap = KineticsGap::NoRecovery;
        return;
    }
    k.tauS = fit.tauS;
    k.r2 = fit.r2;
    k.fitA = fit.a;
    k.fitB = fit.b;
    k.fitTo = span.to;
}

} // namespace

Kinetics recoveryKinetics(const MeasureIndex &index, MeasureSeries series, SampleSpan span,
                          double baselineSeconds)
{
    if (!isNirsSeries(series) || !index.carries(series))
        return allAbsent(KineticsGap::NotNirs);
    if (!index.contains(span))
        return allAbsent(KineticsGap::TooFewSamples);
    const SeriesStats st = index.stats(series, span);
    if (st.n == 0)
        return allAbsent(KineticsGap::TooFewSamples);

    Kinetics k;
    const bool rising = series != MeasureSeries::DXHb; // recovery after a dip, DXHb after a peak
    k.extreme = rising ? st.min : st.max;
    k.extremeAt = rising ? st.minAt : st.maxAt;

    const int window = baselineSamples(baselineSeconds, index.intervalMs());
    const int windowEnd = window > 0 ? std::min(span.to, span.from + window - 1) : span.from - 1;
    if (window > 0)
        k.baseline = index.stats(series, {span.from, windowEnd}).mean;
    if (!k.baseline)
        k.baselineGap = KineticsGap::TooFewSamples;
    if (k.extremeAt <= windowEnd) {
        k.halfGap = k.fitGap = KineticsGap::ExtremeInBaseline;
        return k;
    }
    if (k.baseline)
        findHalf(index, series, span, rising, k);
    else
        k.halfGap = KineticsGap::TooFewSamples;
    fitRecovery(index, series, span, rising, k);
    return k;
}

Kinetics recoveryKinetics(int slot, MeasureSeries series, SampleSpan span, double baselineSeconds)
{
    return recoveryKinetics(measureIndex(slot), series, span, baselineSeconds);
}
