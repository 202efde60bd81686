// Export commands of the viewer, through the prompts seam.
#include "export/exportcommands.h"

#include "common/prompts.h"
#include "common/wholefile.h"
#include "export/exportformat.h"
#include "export/picture.h"
#include "store/store.h"

#include <QFileInfo>

namespace {

const QString kOverwrite = QStringLiteral("Do you want to overwrite the existing file?");

void report(Prompts &prompts, const QString &why)
{
    if (!why.isEmpty())
        prompts.error(QStringLiteral("Unable to export the file.\n%1").arg(why));
}

// The chosen file and its format; false when the operator cancelled or declined, or the name
// has none of the suffixes or cannot take the export made from sources (which the operator is
// told, before being asked to overwrite it).
bool chooseFile(Prompts &prompts, const FileDialogSpec &request, bool picture,
                const QStringList &sources, QString *path, ExportFormat *format)
{
    *path = prompts.saveFileName(request);
    if (path->isEmpty())
        return false;
    if (!exportFormatOfPath(*path, format) || isPictureFormat(*format) != picture) {
        prompts.error(QStringLiteral("Choose a file name ending in %1.")
                          .arg(picture ? QStringLiteral(".png, .svg or .pdf")
                                       : QStringLiteral(".snirf or .edf")));
        return false;
    }
    if (const QString why = WholeFile::refusal(*path, sources); !why.isEmpty()) {
        report(prompts, why);
        return false;
    }
    return !QFileInfo::exists(*path) || prompts.caution(kOverwrite);
}

} // namespace

bool CanExportWindow(int w)
{
    if (w < 0 || w >= SLOT_COUNT)
        return false;
    const int slot = WinInfo[w].DataNo;
    return slot >= 0 && slot < SLOT_COUNT && DataInfo[slot].Enable && DataInfo[slot].Ex_count > 0;
}

void ExportPictureCommand(QWidget *window, QWidget *menuBar, Prompts &prompts)
{
    const FileDialogSpec request{QStringLiteral("Export Picture"), QStringLiteral("Pictures"),
                                 QStringLiteral("*.png *.svg *.pdf"), QStringLiteral("png"),
                                 QString()};
    QString path;
    ExportFormat format;
    if (!chooseFile(prompts, request, true, shownRecordingFiles(), &path, &format))
        return;
    prompts.setBusy(true);
    const QString why = writePicture(window, menuBar, format, path);
    prompts.setBusy(false);
    report(prompts, why);
}

void ExportWindowCommand(int w, Prompts &prompts, const ExportProgress &progress)
{
    if (!CanExportWindow(w))
        return;
    // A recording that cannot be exported is refused before a name is asked for.
    if (const QString why = recordingProblem(recordingOfSlot(WinInfo[w].DataNo)); !why.isEmpty()) {
        report(prompts, why);
        return;
    }
    const FileDialogSpec request{
        QStringLiteral("Export Window %1").arg(w + 1), QStringLiteral("SNIRF or EDF+ files"),
        QStringLiteral("*.snirf *.edf"), QStringLiteral("snirf"), QString()};
    const ExportRecording recording = recordingOfSlot(WinInfo[w].DataNo);
    QString path;
    ExportFormat format;
    if (!chooseFile(prompts, request, false, recording.sources, &path, &format))
        return;
    prompts.setBusy(true);
    const QString why = writeRecording(recording, format, path, progress);
    prompts.setBusy(false);
    report(prompts, why);
}
