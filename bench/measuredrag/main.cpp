// Benchmark of the Measure panel during a Shift-drag: four generated 720000-sample recordings
// opened in the main window in two columns, each shown at its largest compression; a span is
// dragged across window [1] one pixel column per step. Each step is timed twice: the panel's update
// alone (the span's listener, every shown series' statistics) and the update with the window's
// repaint that follows it. Goal: at least 30 updates per second with the repaint.
#include "app/form1.h"
#include "app/measurepanel.h"
#include "bench/common/fullrecordings.h"
#include "display/spankeys.h"
#include "measure/measureindex.h"
#include "sim/scriptedprompts.h"
#include "store/store.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QStringList files = writeFullRecordings(dir);
    if (files.isEmpty())
        return 1;
    ScriptedPrompts prompts;
    Form1 form(prompts, prompts, dir.filePath(QStringLiteral("viewer.ini")));
    form.show();
    form.resize(1900, 1000);
    // Every series and the gyroscope plot shown: the most rows the panel has.
    if (!openWithEverySeries(form, files))
        return 1;
    form.SpeedButton1Click(1); // two columns: windows of a usable height
    form.M1->trigger();
    app.processEvents(); // the dock laid out (a resize returns the windows to 1:1) ...
    form.W1->trigger();  // ... then every window at its largest compression
    app.processEvents();
    {
        // The statistics alone, every series over the whole recording.
        const MeasureIndex &index = measureIndex(WinInfo[0].DataNo);
        QElapsedTimer t;
        t.start();
        double sink = 0;
        for (int k = 0; k < MEASURE_SERIES_COUNT; ++k)
            sink += index.stats(MeasureSeries(k), SampleSpan{0, SAMPLE_MAX - 1}).n;
        std::printf("statistics of all %d series over %d samples: %.3f ms (%g)\n",
                    MEASURE_SERIES_COUNT, SAMPLE_MAX, double(t.nsecsElapsed()) / 1e6, sink);
    }
    QWidget *surface = WinInfo[0].PaintBox;
    const int width = surface->width();
    std::printf("four slots of %d samples, window [1] %d x %d at %d samples per pixel\n",
                SAMPLE_MAX, width, surface->height(), int(WinInfo[0].SamplesPerPixel));
    std::vector<double> roundMedians;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> panelMs, withPaintMs;
        SpanDragStart(0, 25);
        for (int x = 30; x < width - 25; x += 3) {
            QElapsedTimer t;
            t.start();
            SpanDragMove(0, x); // the listener brings the panel up to date
            const double panel = double(t.nsecsElapsed()) / 1e6;
            surface->repaint(); // the band drawn now, as the next frame would
            app.processEvents();
            panelMs.push_back(panel);
            withPaintMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        QElapsedTimer end;
        end.start();
        SpanDragEnd(0, width - 25); // the kinetics of the whole span at the release
        const double release = double(end.nsecsElapsed()) / 1e6;
        const double p = median(panelMs), w = median(withPaintMs);
        const double worst = *std::max_element(withPaintMs.begin(), withPaintMs.end());
        roundMedians.push_back(w);
        std::printf("round %d: %zu steps; panel update median %.2f ms; with repaint median "
                    "%.2f ms (%.0f updates/s), slowest %.2f ms; release (kinetics) %.1f ms\n",
                    round + 1, panelMs.size(), p, w, 1000.0 / w, worst, release);
    }
    const double rate = 1000.0 / median(roundMedians);
    std::printf("goal: at least 30 updates/s with the repaint: %.0f updates/s, %s\n", rate,
                rate >= 30 ? "met" : "NOT met");
    return 0;
}
