// Help: opens the user manual that lies beside the executable in the desktop's PDF viewer.
#include "app/help.h"

#include "common/prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>

QString helpFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(HELP_FILE_NAME));
}

QStringList helpFolders()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
#ifdef KELDRA_INSTALLED_MANUAL_DIR
    const QString installed = QString::fromUtf8(KELDRA_INSTALLED_MANUAL_DIR);
    if (QDir::isAbsolutePath(installed) && QDir(installed) != QDir(folders.first()))
        folders.append(installed);
#endif
    return folders;
}

namespace {

// Launchers still waiting for their viewer after the bound: kept, and never killed, until they
// end on their own. The list itself outlives the program's static data, so that a launcher
// still running at exit stays accounted for.
QList<QProcess *> &runningLaunchers()
{
    static auto *launchers = new QList<QProcess *>;
    return *launchers;
}

} // namespace

// xdg-open's exit status when no program takes the document.
constexpr int LAUNCHER_NO_PROGRAM = 3;

DocumentOpened launchDocument(const QString &launcher, const QUrl &url, int boundMs)
{
    const QString program = QStandardPaths::findExecutable(launcher);
    if (program.isEmpty())
        return DocumentOpened::NoProgram;
    // Parentless and never deleted while it runs: a launcher that waits for the viewer must
    // outlive this call and even the viewer's own exit, and deleting a QProcess kills it.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(boundMs)) {
        delete process;
        return DocumentOpened::Failed;
    }
    if (!process->waitForFinished(boundMs)) {
        runningLaunchers().append(process);
        QObject::connect(process, &QProcess::finished, process, [process] {
            runningLaunchers().removeOne(process);
            process->deleteLater();
        });
        return DocumentOpened::Yes;
    }
    const bool normal = process->exitStatus() == QProcess::NormalExit;
    const int code = process->exitCode();
    delete process;
    if (normal && code == 0)
        return DocumentOpened::Yes;
    return normal && code == LAUNCHER_NO_PROGRAM ? DocumentOpened::NoProgram
                                                 : DocumentOpened::Failed;
}

bool runLauncher(const QString &launcher, const QUrl &url, int boundMs)
{
    return launchDocument(launcher, url, boundMs) == DocumentOpened::Yes;
}

DocumentOpened openDocument(const QUrl &url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    // The toolkit starts xdg-open detached and calls that success even when no program
    // for PDF files exists; its exit status says what really happened.
    const QString launcher = QStringLiteral("xdg-open");
    if (!QStandardPaths::findExecutable(launcher).isEmpty())
        return launchDocument(launcher, url);
#endif
    return QDesktopServices::openUrl(url) ? DocumentOpened::Yes : DocumentOpened::NoProgram;
}

bool openHelp(Prompts &prompts, const QStringList &folders, const DocumentOpener &opener)
{
    // The desktop may accept a path that does not exist and fail later, out of sight: look
    // first.
    QFileInfo file;
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(QLatin1String(HELP_FILE_NAME)));
        if (candidate.isAbsolute() && candidate.isFile() && candidate.isReadable()) {
            file = candidate;
            break;
        }
    }
    if (file.filePath().isEmpty()) {
        prompts.error(QLatin1String(HELP_NOT_FOUND));
        return false;
    }
    const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
    prompts.setBusy(true);
    const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    const DocumentOpened opened = opener ? opener(url) : openDocument(url);
    prompts.setBusy(false);
    switch (opened) {
    case DocumentOpened::Yes:
        return true;
    case DocumentOpened::NoProgram:
        prompts.error(QString::fromLatin1(HELP_NO_VIEWER).arg(path));
        return false;
    case DocumentOpened::Failed:
        break;
    }
    prompts.error(QString::fromLatin1(HELP_NOT_OPENED).arg(path));
    return false;
}

void help::H2Click(Prompts &prompts)
{
    openHelp(prompts, helpFolders());
}
