// Help: opens the user manual that lies beside the executable in the desktop's PDF viewer.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class Prompts;

// The manual's file name.
inline constexpr char HELP_FILE_NAME[] = "Keldra_data_viewer_en.pdf";
// Shown under "ERROR" when the manual cannot be opened.
inline constexpr char HELP_NOT_FOUND[] = "Help file not found.";
// How long a desktop launcher may take to say that it failed, in milliseconds. A launcher
// still running then has started a viewer (some wait for the viewer to close).
inline constexpr int LAUNCHER_ANSWER_MS = 3000;

// Shown under "ERROR" when the manual is there but no program on this computer opens PDF
// documents; %1 is the manual's path.
inline constexpr char HELP_NO_VIEWER[] =
    "No program to open PDF documents is installed. The manual is at:\n%1";
// Shown under "ERROR" when the desktop's PDF viewer failed to open the manual; %1 its path.
inline constexpr char HELP_NOT_OPENED[] = "The manual could not be opened:\n%1";

// What the desktop did with a document handed to it.
enum class DocumentOpened {
    Yes,
    NoProgram, // nothing on this computer opens such documents
    Failed,    // a program was found but did not open it
};

// Hands a document to the desktop.
using DocumentOpener = std::function<DocumentOpened(const QUrl &)>;

// The manual's path: the executable's folder, never the working folder.
QString helpFilePath();
// The folders Help looks in, in order: the executable's folder, then the folder a package
// installs the manual into (when the build names one and it differs).
QStringList helpFolders();

// Runs launcher (a program found on PATH, e.g. "xdg-open") on the local file of url and waits
// up to boundMs for its answer: Yes when it ends with exit status 0 or is still running at the
// bound (it is then left to run on its own); NoProgram when it is not found or says that no
// program takes such documents (exit status 3, as xdg-open does); Failed when it cannot be
// started, crashes or ends with another status.
DocumentOpened launchDocument(const QString &launcher, const QUrl &url,
                              int boundMs = LAUNCHER_ANSWER_MS);
// launchDocument() == Yes.
bool runLauncher(const QString &launcher, const QUrl &url, int boundMs = LAUNCHER_ANSWER_MS);

// The desktop's open-document operation: on Linux and other freedesktop systems xdg-open when
// it is on PATH (its exit status tells whether a program took the document), else the
// toolkit's.
DocumentOpened openDocument(const QUrl &url);

// Opens HELP_FILE_NAME, from the first of folders that holds it, with opener (openDocument by
// default). Every failure gives the beep and a message under "ERROR" through prompts: a missing
// document HELP_NOT_FOUND, no program for PDF documents HELP_NO_VIEWER, a viewer that failed
// HELP_NOT_OPENED. Returns true when the document was handed over.
bool openHelp(Prompts &prompts, const QStringList &folders, const DocumentOpener &opener = {});
inline bool openHelp(Prompts &prompts, const QString &folder, const DocumentOpener &opener = {})
{
    return openHelp(prompts, QStringList{folder}, opener);
}

// The Help command's handler, apart from the main window's member of the same name.
namespace help {
// Help: opens the manual beside the executable (or where the package installed it).
void H2Click(Prompts &prompts);
} // namespace help
