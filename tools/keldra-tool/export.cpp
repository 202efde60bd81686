// keldra-tool export: reads a measurement file as the Open command does and writes it as SNIRF
// or EDF+, or the main window's picture of it as PNG, SVG or PDF. The pictures need the
// widgets, which this program does not load: keldra-picture, beside it, draws them.
#include "common/wholefile.h"
#include "export/exportformat.h"
#include "files/reader.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"
#include "tools/keldra-tool/options.h"
#include "tools/keldra-tool/tool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {

const char kUsage[] = "export --format snirf|edf|png|svg|pdf FILE OUT";
const char kPictureProgram[] = "keldra-picture";
const QString kNoRoom = QStringLiteral("Unable to open anymore.");

int failure(const QString &why)
{
    std::fprintf(stderr, "keldra-tool: %s\n", qPrintable(why));
    return 1;
}

// Runs keldra-picture on the same arguments; its exit status and messages are this program's.
int runPicture(const QString &format, const QString &file, const QString &out)
{
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kPictureProgram));
    if (!QFileInfo(program).isExecutable())
        return failure(QStringLiteral("%1 is missing; it draws the pictures.").arg(program));
    QProcess picture;
    picture.setProcessChannelMode(QProcess::ForwardedChannels);
    picture.start(program, {format, file, out});
    if (!picture.waitForFinished(-1) || picture.exitStatus() != QProcess::NormalExit)
        return failure(QStringLiteral("%1 did not finish: %2").arg(program, picture.errorString()));
    return picture.exitCode();
}

} // namespace

int runExport(const QStringList &args)
{
    QString formatName;
    ToolOptions options(kUsage);
    options.setDashDashEndsOptions(true);
    options.addValue(QStringLiteral("format"), QStringLiteral("--format needs a format"),
                     [&](const QString &v) {
                         formatName = v;
                         return QString();
                     });
    if (const int rc = options.parse(args))
        return rc;
    const QStringList files = options.arguments();
    ExportFormat format;
    if (!exportFormatNamed(formatName, &format))
        return usageError(kUsage, QStringLiteral("--format must be snirf, edf, png, svg or pdf"));
    if (files.size() != 2 || files[0].isEmpty() || files[1].isEmpty())
        return usageError(kUsage, QStringLiteral("FILE and OUT are needed"));
    const QString file = QFileInfo(files[0]).absoluteFilePath();
    const QString out = QFileInfo(files[1]).absoluteFilePath();
    if (const int rc = inputFailure(files[0]))
        return rc;
    // OUT is refused before FILE is read: a pipe, a device, a folder, or FILE itself.
    if (const QString why = WholeFile::refusal(out, {file}); !why.isEmpty())
        return failure(QStringLiteral("cannot write %1: %2").arg(files[1], why));
    if (isPictureFormat(format))
        return runPicture(exportFormatName(format), file, out);

    QLocale::setDefault(QLocale::c());
    HeadlessWindow window;
    setStoreWindow(&window);
    ResetStore();
    ScriptedPrompts prompts;
    prompts.openAnswers << file;
    OpenMeasurementFile(prompts);
    setStoreWindow(nullptr);
    const QStringList messages = prompts.messages();
    const QString said = messages.join(QStringLiteral(" / "));
    if (WindowCount == 0)
        return failure(QStringLiteral("cannot read %1: %2")
                           .arg(files[0], said.isEmpty() ? QStringLiteral("no samples") : said));
    // With a recording entered, the reader says "Unable to open anymore." only when the file
    // held samples beyond the slot: the export carries the first SAMPLE_MAX of them.
    const bool cut = messages.contains(kNoRoom);
    if (!said.isEmpty())
        std::fprintf(stderr, "keldra-tool: %s: %s\n", qPrintable(files[0]), qPrintable(said));
    QList<int> slotList;
    for (int w = 0; w < WindowCount; ++w)
        slotList << WinInfo[w].DataNo;
    const ExportRecording recording = recordingOfSlots(slotList);
    if (const QString why = recordingProblem(recording); !why.isEmpty())
        return failure(QStringLiteral("cannot export %1: %2").arg(files[0], why));
    if (const QString why = writeRecording(recording, format, out); !why.isEmpty())
        return failure(QStringLiteral("cannot write %1: %2").arg(files[1], why));
    if (format == ExportFormat::Snirf && !recording.channels[0].info->Rev2)
        std::fprintf(stderr,
                     "keldra-tool: note: %s has no OXHb/DXHb (a short-form file), so "
                     "%s holds HbT and StO2 only; MNE-Python reads SNIRF files with "
                     "HbO/HbR blocks only, and every EDF+ export (--format edf)\n",
                     qPrintable(files[0]), qPrintable(files[1]));
    if (cut) {
        std::fprintf(stderr,
                     "keldra-tool: %s holds more than %d samples: %s has the first %d only\n",
                     qPrintable(files[0]), SAMPLE_MAX, qPrintable(files[1]), SAMPLE_MAX);
        return EXIT_CUT;
    }
    return 0;
}
