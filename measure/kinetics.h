// Recovery kinetics of a NIRS series in a span: the extreme of a desaturation, the resting
// baseline before it, the half-recovery time and a monoexponential fit of the recovery.
#pragma once

#include "measure/measureindex.h"

#include <optional>

// Why a value of the kinetics is absent.
enum class KineticsGap {
    None,
    TooFewSamples,     // no used sample (baseline), fewer than 5 (fit)
    ExtremeInBaseline, // the extreme lies inside the baseline window
    NoRecovery,        // never regains half the depth, or the fit finds no recovery
    NotNirs            // motion channels have no kinetics
};
// "fewer than 5 samples" (or "no samples" for the baseline), "extreme inside the baseline
// window", "no recovery", "" for None and NotNirs.
QString kineticsGapText(KineticsGap gap, bool baseline = false);

// Least samples of a fit.
inline constexpr int FIT_MIN_SAMPLES = 5;
// Default length of the baseline window, seconds.
inline constexpr double BASELINE_SECONDS = 30.0;

struct Kinetics
{
    std::optional<double> extreme; // minimum (OXHb, TOHb, StO2) or maximum (DXHb)
    int extremeAt = -1;            // sample number of its first occurrence
    std::optional<double> baseline;
    std::optional<double> tHalfS; // seconds from the extreme to the first used sample that
                                  // regains half of baseline - extreme
    int halfAt = -1;
    std::optional<double> tauS, r2;
    // y(t) = fitA - fitB * exp(-(t - t_ext) / tau), t in seconds on the time grid, t_ext the
    // extreme's time; for drawing the line from extremeAt to fitTo. Meaningful with tauS.
    double fitA = 0, fitB = 0;
    int fitTo = -1;
    KineticsGap baselineGap = KineticsGap::None, halfGap = KineticsGap::None,
                fitGap = KineticsGap::None;
};

// The kinetics of series over span of the index's recording, the baseline being the mean of
// the used samples in the span's first baselineSeconds (the samples whose time from the span's
// start is below it). A series without kinetics, or a span outside the recording, gives every
// value absent (NotNirs, TooFewSamples).
Kinetics recoveryKinetics(const MeasureIndex &index, MeasureSeries series, SampleSpan span,
                          double baselineSeconds = BASELINE_SECONDS);
Kinetics recoveryKinetics(int slot, MeasureSeries series, SampleSpan span,
                          double baselineSeconds = BASELINE_SECONDS);

// The least-squares fit of y = a - b * r^k, r = exp(-dt / tau), to y[k] for the k where
// weight[k] is nonzero, k = 0 .. count-1 (k = 0 the extreme), dt the sampling interval in
// seconds; tau searched on a log scale from 2 dt to 10 x the fitted duration.
struct ExpFit
{
    bool ok = false;      // false with fewer than FIT_MIN_SAMPLES weighted samples
    bool atBound = false; // the best tau lies at an end of the searched range
    double a = 0, b = 0, tauS = 0, r2 = 0;
    int evaluations = 0;
};
ExpFit fitExponential(const double *y, const uint8_t *weight, int count, double dtSeconds);
