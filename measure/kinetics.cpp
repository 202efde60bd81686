// Recovery kinetics: extreme, baseline, half-recovery time and the monoexponential fit, whose
// time constant is searched on a log scale with the two linear parameters in closed form.
#include "measure/kinetics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A power of r below this adds nothing a double can hold to sums of order one.
constexpr double NEGLIGIBLE = 1e-20;
// Points of the coarse search over log tau, before Brent's refinement.
constexpr int GRID_POINTS = 16;
// Final bracket in log tau (a relative precision of tau).
constexpr double LOG_TAU_TOLERANCE = 1e-6;
// Range of tau: from this many sample intervals to this many times the fitted duration.
constexpr double TAU_MIN_SAMPLES = 2.0;
constexpr double TAU_MAX_DURATIONS = 10.0;

// The fit's data. The values are centred on their weighted mean and 0 where unused, so that
// the cross sum needs no weights; the sums of the weights' powers come in closed form less the
// unused samples' terms.
struct FitData
{
    const double *yc;             // centred values, 0 where unused
    const float *ycFast;          // the same as floats: half the bytes for the search's passes
    const std::vector<int> *gaps; // unused sample positions below end
    int end;                      // one past the last weighted sample
    double n;                     // weighted samples
    double sst;                   // sum of squares about the mean
    double dt;
};

struct Trial
{
    double sse;
    double a, b; // around the mean: y = ybar + a - b x
};

// Sum of yc[k] r^k, four lanes stepping by r^4; stops where the powers no longer count.
template <typename T> double crossSum(const T *yc, int end, double r)
{
    double x0 = 1.0, x1 = r, x2 = r * r, x3 = x2 * r;
    const double r4 = x2 * x2;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = 0;
    for (; k + 4 <= end; k += 4) {
        s0 += double(yc[k]) * x0, s1 += double(yc[k + 1]) * x1;
        s2 += double(yc[k + 2]) * x2, s3 += double(yc[k + 3]) * x3;
        x0 *= r4, x1 *= r4, x2 *= r4, x3 *= r4;
        if ((k & 1023) == 0 && x0 < NEGLIGIBLE)
            return s0 + s1 + s2 + s3;
    }
    double s = s0 + s1 + s2 + s3;
    for (double x = x0; k < end; ++k, x *= r)
        s += double(yc[k]) * x;
    return s;
}

// Sum of r^k and of r^2k over the used k below end: the geometric sums less the gaps' terms.
void powerSums(const FitData &d, double logR, double r, double *sx, double *sxx)
{
    *sx = std::expm1(d.end * logR) / std::expm1(logR);
    *sxx = std::expm1(2 * d.end * logR) / std::expm1(2 * logR);
    double x = 1.0; // r^at, by multiplication across short steps between gaps
    int at = 0;
    for (int k : *d.gaps) {
        if (k - at < 32) {
            for (; at < k; ++at)
                x *= r;
        } else {
            x = std::exp(k * logR);
        }
        at = k;
        if (x < NEGLIGIBLE)
            break;
        *sx -= x;
        *sxx -= x * x;
    }
}

// The least-squares line of y against x = r^k for r = exp(-dt / tau).
Trial evaluate(const FitData &d, double tau, bool exact)
{
    const double logR = -d.dt / tau;
    const double r = std::exp(logR);
    double sx = 0, sxx = 0;
    powerSums(d, logR, r, &sx, &sxx);
    const double sxy = exact ? crossSum(d.yc, d.end, r) : crossSum(d.ycFast, d.end, r);
    const double sxxc = sxx - sx * sx / d.n;
    if (!(sxxc > 1e-14 * sxx))
        return {d.sst, 0.0, 0.0}; // x nearly constant: nothing to fit
    const double slope = sxy / sxxc;
    return {std::max(0.0, d.sst - sxy * slope), -slope * sx / d.n, -slope};
}

// Brent's minimisation of f on [a, b] from x, a point inside with value fx.
template <typename F> double brent(F f, double a, double b, double x, double fx, double tol)
{
    const double golden = (3 - std::sqrt(5.0)) / 2;
    double w = x, v = x, fw = fx, fv = fx, d = 0, e = 0;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double m = (a + b) / 2;
        if (std::abs(x - m) <= 2 * tol - (b - a) / 2)
            break;
        bool parabolic = false;
        if (std::abs(e) > tol) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            else
                q = -q;
            const double previous = e;
            e = d;
            if (std::abs(p) < std::abs(q * previous / 2) && p > q * (a - x) && p < q * (b - x)) {
                d = p / q;
                if (x + d - a < 2 * tol || b - x - d < 2 * tol)
                    d = m >= x ? tol : -tol;
                parabolic = true;
            }
        }
        if (!parabolic) {
            e = x >= m ? a - x : b - x;
            d = golden * e;
        }
        const double u = std::abs(d) >= tol ? x + d : x + (d > 0 ? tol : -tol);
        const double fu = f(u);
        if (fu <= fx) {
            (u >= x ? a : b) = x;
            v = w, fv = fw, w = x, fw = fx, x = u, fx = fu;
        } else {
            (u < x ? a : b) = u;
            if (fu <= fw || w == x)
                v = w, fv = fw, w = u, fw = fu;
            else if (fu <= fv || v == x || v == w)
                v = u, fv = fu;
        }
    }
    return x;
}

// The search ran on the values as floats; the vertex of the parabola through three exact
// evaluations around its result gives tau as the doubles place it.
double polish(const FitData &d, double u, double lo, double hi)
{
    const double h = 1e-4;
    if (u - h < lo || u + h > hi)
        return u;
    const double f0 = evaluate(d, std::exp(u - h), true).sse;
    const double f1 = evaluate(d, std::exp(u), true).sse;
    const double f2 = evaluate(d, std::exp(u + h), true).sse;
    const double curvature = f0 - 2 * f1 + f2;
    if (!(curvature > 0))
        return u;
    const double step = h * (f0 - f2) / (2 * curvature);
    return std::abs(step) <= 2 * h ? u + step : u;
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
    thread_local std::vector<double> yc;
    thread_local std::vector<float> ycFast;
    thread_local std::vector<int> gaps;
    yc.resize(size_t(end));
    ycFast.resize(size_t(end));
    gaps.clear();
    double sst = 0;
    for (int k = 0; k < end; ++k) {
        const double c = weight[k] ? y[k] - mean : 0.0;
        yc[size_t(k)] = c;
        ycFast[size_t(k)] = float(c);
        sst += c * c;
        if (!weight[k])
            gaps.push_back(k);
    }
    fit.ok = true;
    if (sst == 0) { // a flat line: no time constant to find
        fit.atBound = true;
        fit.a = mean;
        return fit;
    }
    const FitData d{yc.data(), ycFast.data(), &gaps, end, n, sst, dt};
    const double lo = std::log(TAU_MIN_SAMPLES * dt);
    const double hi = std::log(TAU_MAX_DURATIONS * std::max(dt, (end - 1) * dt));
    auto sse = [&](double u) {
        ++fit.evaluations;
        return evaluate(d, std::exp(u), false).sse;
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
    const double u = brent(sse, lo + std::max(best - 1, 0) * step,
                           lo + std::min(best + 1, GRID_POINTS - 1) * step, lo + best * step,
                           bestSse, LOG_TAU_TOLERANCE);
    fit.atBound = u - lo < 4 * LOG_TAU_TOLERANCE || hi - u < 4 * LOG_TAU_TOLERANCE;
    fit.tauS = std::exp(polish(d, u, lo, hi));
    const Trial t = evaluate(d, fit.tauS, true);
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
    // One loop per series, so that picking the value costs no branch per sample.
    auto gather = [&](auto value) {
        for (int j = 0; j < count; ++j) {
            w[size_t(j)] = index.used(k.extremeAt + j) ? 1 : 0;
            y[size_t(j)] = value(s[j]);
        }
    };
    switch (series) {
    case MeasureSeries::OXHb:
        gather([](const SAMPLE_TYPE &x) { return double(x.Nirs[0]); });
        break;
    case MeasureSeries::DXHb:
        gather([](const SAMPLE_TYPE &x) { return double(x.Nirs[1]); });
        break;
    case MeasureSeries::TOHb:
        gather([](const SAMPLE_TYPE &x) { return double(x.Nirs[2]); });
        break;
    default:
        gather([series](const SAMPLE_TYPE &x) { return measureValue(x, series); });
        break;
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
