// Benchmark of the measurements on a full slot, side by side in alternating runs: the Open
// command against building the measurement index; all statistics of a 720000-sample span for
// every series from the index against a plain pass over the samples; the recovery kinetics of
// a 720000-sample recovery; a Measure panel update (every series' statistics and the four
// NIRS series' kinetics); and the index's memory against the slot's.
// Prints every run, the medians, the goals, and "figure NAME VALUE" lines for bench/compare.
#include "files/reader.h"
#include "measure/kinetics.h"
#include "measure/measureindex.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The recovery recording lives in slot 1, apart from slot 0, which each Open fills.
constexpr int RECOVERY_SLOT = 1;
constexpr int RATE_MS = 100;
// Time constant of the synthetic recovery, in seconds.
constexpr double TAU_S = 3600;

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy so the caller's run order is kept. An even count averages the two middle values:
// {1, 2, 3, 4} gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Slot RECOVERY_SLOT: 30 s at rest, then a dip regained with TAU_S over the rest of 20 hours.
void fillRecovery()
{
    DATA_INFO_TYPE &info = DataInfo[RECOVERY_SLOT];
    ClearInfo(info);
    info.Ex_count = SAMPLE_MAX;
    info.Log_Rate = RATE_MS;
    info.Rev2 = true;
    info.Log_start = encodeDateTime({2024, 5, 1, 9, 30, 0, 0});
    // A fixed seed makes the same recovery on every run, so fitted values are comparable.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 1);
    // Sample i lies at i × 0.1 s. Before i = 300 (30 s) the dip term is 0. At i = 300 it jumps to
    // 1, so Nirs[0] drops from 0.01 to −0.07 and Nirs[3] from 0.70 to 0.50. After that the term
    // decays as exp(−(t−30)/3600), about 0.37 at t = 3630 s.
    for (int i = 0; i < SAMPLE_MAX; ++i) {
        SAMPLE_TYPE &s = SampleData[RECOVERY_SLOT][i];
        s = SAMPLE_TYPE{};
        const double t = i * RATE_MS / 1000.0;
        const double left = i < 300 ? 0.0 : std::exp(-(t - 30) / TAU_S);
        s.Time = msToDays(double(i) * RATE_MS);
        s.Seq = i;
        s.Nirs[0] = float(0.01 - 0.08 * left + 0.0005 * noise(rng));
        s.Nirs[1] = float(-0.005 + 0.02 * left + 0.0005 * noise(rng));
        s.Nirs[2] = s.Nirs[0] + s.Nirs[1];
        s.Nirs[3] = float((70 - 20 * left + 0.2 * noise(rng)) / 100);
        for (int k = 0; k < 3; ++k) {
            s.Acc[k] = float(noise(rng));
            s.Gyr[k] = float(noise(rng));
        }
        // Flags samples 5, 1002, 1999 and so on, so the statistics meet status-marked samples.
        if (i % 997 == 5)
            s.Status = STATUS_DEVICE_ERROR;
    }
}

// One measured quantity: its printed name and the time of each run in milliseconds.
struct Figure
{
    const char *name;
    std::vector<double> ms;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_measure FILE [RUNS]\n");
        return 2;
    }
    // Runs default to 7. Fewer than 3, or non-numeric text (toInt gives 0), become 3.
    const int runs = args.size() > 2 ? std::max(3, args[2].toInt()) : 7;
    HeadlessWindow window;
    window.averaging = 2;
    setStoreWindow(&window);

    fillRecovery();
    MeasureIndex recovery;
    // The recovery index is built once, before the timed runs, and shared by the kinetics and
    // panel figures.
    recovery.build(DataInfo[RECOVERY_SLOT], SampleData[RECOVERY_SLOT]);
    const SampleSpan whole{0, SAMPLE_MAX - 1};
    // Neither end coincides with an end of the whole span; this span is timed as the unaligned
    // case.
    const SampleSpan inner{31, SAMPLE_MAX - 77};

    Figure open{"Open", {}}, build{"index build at entry", {}},
        motion{"motion summaries, first use", {}}, fast{"statistics, index", {}},
        fastInner{"statistics, index, unaligned", {}}, scan{"statistics, plain pass", {}},
        fit{"kinetics of StO2", {}}, panel{"panel update", {}};
    MeasureIndex index;
    // Every result is added here and tested at the end, so none of the timed calls can be dropped
    // as unused.
    double sink = 0;
    int evaluations = 0;
    for (int r = 0; r < runs; ++r) {
        // Emptied each run, so Open always enters the file into slot 0 afresh.
        ResetStore();
        ScriptedPrompts prompts;
        prompts.openAnswers << args[1];
        auto t0 = std::chrono::steady_clock::now();
        OpenMeasurementFile(prompts);
        open.ms.push_back(msSince(t0));
        if (WindowCount != 1 || DataInfo[0].Ex_count != SAMPLE_MAX) {
            std::fprintf(stderr, "bench_measure: %s is not a full slot\n", qPrintable(args[1]));
            return 1;
        }
        t0 = std::chrono::steady_clock::now();
        // Rebuilt on every run. The index left after the last run is the one whose memory is
        // reported below.
        index.build(DataInfo[0], SampleData[0]);
        build.ms.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        // The first statistics request on a motion channel is timed on its own as the motion
        // summaries' first use.
        sink += index.stats(MeasureSeries::AccX, whole).n;
        motion.ms.push_back(msSince(t0));

        // One loop times three figures over the same series. The plain flag switches from the
        // index to a pass over the samples.
        for (auto [figure, span, plain] :
             {std::tuple{&fast, whole, false}, std::tuple{&fastInner, inner, false},
              std::tuple{&scan, whole, true}}) {
            t0 = std::chrono::steady_clock::now();
            for (MeasureSeries s : index.series())
                sink += *(plain ? index.scanStats(s, span) : index.stats(s, span)).mean;
            figure->ms.push_back(msSince(t0));
        }

        t0 = std::chrono::steady_clock::now();
        const Kinetics k = recoveryKinetics(recovery, MeasureSeries::StO2, whole);
        fit.ms.push_back(msSince(t0));
        sink += k.tauS.value_or(0);
        // Printed once, setting the fitted time constant beside TAU_S, from which the data were
        // made.
        if (r == 0)
            std::printf("recovery: tau %.1f s (made with %.0f), T1/2 %.1f s, R^2 %.4f\n",
                        k.tauS.value_or(NAN), TAU_S, k.tHalfS.value_or(NAN), k.r2.value_or(NAN));

        t0 = std::chrono::steady_clock::now();
        // A panel update: statistics of every series, plus kinetics for the NIRS series only.
        for (MeasureSeries s : recovery.series()) {
            sink += recovery.stats(s, whole).n;
            if (isNirsSeries(s))
                sink += recoveryKinetics(recovery, s, whole).tauS.value_or(0);
        }
        panel.ms.push_back(msSince(t0));
        std::printf("run %d: Open %.1f ms, index build %.2f ms (motion %.2f ms), statistics "
                    "%.3f ms (plain pass %.2f ms), kinetics %.2f ms, panel update %.2f ms\n",
                    r + 1, open.ms.back(), build.ms.back(), motion.ms.back(), fast.ms.back(),
                    scan.ms.back(), fit.ms.back(), panel.ms.back());
        // Flushed so each run's line appears at once, even when output goes to a pipe.
        std::fflush(stdout);
    }
    (void)evaluations;
    // The store stops referring to the local window once the runs are done.
    setStoreWindow(nullptr);

    std::printf("medians of %d runs (alternating), all ten series of a %d-sample span:\n", runs,
                SAMPLE_MAX);
    for (const Figure *f : {&open, &build, &motion, &fast, &fastInner, &scan, &fit, &panel})
        std::printf("  %-32s %9.3f ms\n", f->name, median(f->ms));
    const double mOpen = median(open.ms), mBuild = median(build.ms), mMotion = median(motion.ms),
                 mFast = median(fast.ms), mInner = median(fastInner.ms), mScan = median(scan.ms),
                 mFit = median(fit.ms), mPanel = median(panel.ms);
    // The slot's size is SAMPLE_MAX samples of SAMPLE_TYPE, the reference for the index memory
    // figure.
    const double slot = double(SAMPLE_MAX) * sizeof(SAMPLE_TYPE);
    const double memory = double(index.memoryBytes());
    auto met = [](bool ok) { return ok ? "met" : "NOT met"; };
    // The goal is judged on the slower of the aligned and unaligned spans. The ratio shows how
    // many times faster the index is than the plain pass.
    std::printf("statistics: %.3f ms, unaligned %.3f ms (goal <= 1 ms: %s); plain pass / index "
                "%.0fx\n",
                mFast, mInner, met(std::max(mFast, mInner) <= 1.0), mScan / mFast);
    // Index build as a share of the Open median. The second share adds the motion summaries' first
    // use.
    std::printf("index build at entry / Open: %.1f %% (goal <= 10 %%: %s); with the motion "
                "channels' summaries (made on their first use) %.1f %%\n",
                100 * mBuild / mOpen, met(mBuild <= 0.1 * mOpen), 100 * (mBuild + mMotion) / mOpen);
    std::printf("index memory: %.1f MiB of a %.1f MiB slot, %.1f %% (goal <= 25 %%: %s)\n",
                memory / 1048576, slot / 1048576, 100 * memory / slot, met(memory <= 0.25 * slot));
    std::printf("kinetics of a %d-sample recovery: %.2f ms (goal <= 50 ms: %s)\n", SAMPLE_MAX, mFit,
                met(mFit <= 50));
    std::printf("panel update (10 series' statistics, 4 series' kinetics): %.1f ms, %.0f per "
                "second\n",
                mPanel, 1000 / mPanel);
    // Machine-readable lines, "figure NAME VALUE", one per median.
    std::printf("figure open_ms %.3f\nfigure measure_index_build_ms %.3f\nfigure "
                "measure_motion_summaries_ms %.3f\nfigure measure_stats_ms %.4f\nfigure "
                "measure_kinetics_ms %.3f\nfigure "
                "measure_panel_ms %.3f\n",
                mOpen, mBuild, mMotion, mFast, mFit, mPanel);
    return sink == 12345.678 ? 3 : 0; // keeps the results alive
}
