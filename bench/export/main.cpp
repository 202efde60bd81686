// bench_export [RUNS]: opens a generated full slot in the real main window (offscreen) and
// exports it RUNS times in each format, printing every run, the median and the file size.
#include "app/form1.h"
#include "export/exportformat.h"
#include "export/picture.h"
#include "sim/generator.h"
#include "sim/scriptedprompts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenuBar>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A missing or non-numeric argument falls back to 5 runs. Anything below 1 is raised to 1,
    // since atoi gives 0 for text.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir work;
    GenOptions full;
    full.samples = SAMPLE_MAX;
    full.events = 20;
    const QString csv = work.filePath(QStringLiteral("full.csv"));
    QSaveFile out(csv);
    // The checks short-circuit in order, so nothing is generated into an invalid folder. The file
    // only appears under its name once commit succeeds after generation.
    if (!work.isValid() || !out.open(QIODevice::WriteOnly) || !generateFile(full, out) ||
        !out.commit()) {
        std::fputs("bench_export: cannot write the recording\n", stderr);
        return 1;
    }
    ScriptedPrompts prompts;
    // The settings file lives in the temporary folder, so the benchmark reads and writes no
    // settings outside it.
    Form1 form(prompts, prompts, work.filePath(QStringLiteral("Keldra_data_viewer.ini")));
    form.show();
    // Picture exports draw this window, so it must be exposed and laid out first.
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    // The queued file name is the answer the triggered Open action consumes.
    prompts.openAnswers << csv;
    form.O1->trigger();
    if (WindowCount != 1 || DataInfo[0].Ex_count != SAMPLE_MAX) {
        std::fputs("bench_export: the recording did not open whole\n", stderr);
        return 1;
    }
    const ExportRecording recording = recordingOfSlot(WinInfo[0].DataNo);
    std::printf("full slot: %d samples at %d ms, window %dx%d\n", recording.count,
                recording.intervalMs, form.width(), form.height());
    for (ExportFormat format : {ExportFormat::Snirf, ExportFormat::Edf, ExportFormat::Png,
                                ExportFormat::Svg, ExportFormat::Pdf}) {
        const QString name = exportFormatName(format);
        const QString path = work.filePath(QStringLiteral("full.") + name);
        QList<qint64> times;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            // Pictures are drawn from the window and its menu bar, other formats from the slot's
            // samples. An empty result means the export succeeded.
            const QString why = isPictureFormat(format)
                                    ? writePicture(&form, form.menuBar(), format, path)
                                    : writeRecording(recording, format, path);
            // The time is stored before the error check, so a failing run still counts its
            // attempt.
            times << timer.elapsed();
            if (!why.isEmpty()) {
                std::fprintf(stderr, "bench_export: %s: %s\n", qPrintable(name), qPrintable(why));
                return 1;
            }
        }
        // Sorting a copy keeps the printed runs in their order. For an even count the upper middle
        // is taken: 4 runs give index 2, the third fastest.
        QList<qint64> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        QStringList each;
        for (qint64 t : times)
            each << QString::number(t);
        // Every run overwrites the same path, so the size is that of the last export.
        std::printf("%-5s runs %s ms, median %lld ms, %lld bytes\n", qPrintable(name),
                    qPrintable(each.join(QLatin1Char(' '))), sorted[sorted.size() / 2],
                    QFileInfo(path).size());
    }
    return 0;
}
