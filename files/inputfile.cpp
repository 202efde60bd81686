// Input files by type: stat before open, then an open that cannot wait on a pipe, and the type
// checked again on what was opened.
#include "files/inputfile.h"

#include <QDir>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Bundles a problem kind with the reason text that inputProblemText shows.
InputCheck problem(InputProblem kind, const QString &cause)
{
    return {kind, cause};
}

#ifndef Q_OS_WIN
InputCheck ofErrno(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return problem(InputProblem::Missing, QStringLiteral("no such file"));
    if (error == ENXIO) // a socket, or a device without its hardware
        return problem(InputProblem::NotRegular, QStringLiteral("it is not a regular file"));
    // Any other errno is reported as unreadable, with the system's message in the local 8-bit
    // encoding.
    return problem(InputProblem::Unreadable, QString::fromLocal8Bit(std::strerror(error)));
}

InputCheck ofMode(mode_t mode)
{
    // Only a regular file passes. Any other kind gets the most specific wording that the mode bits
    // allow.
    if (S_ISREG(mode))
        return {};
    QString what = QStringLiteral("it is not a regular file");
    if (S_ISDIR(mode))
        what = QStringLiteral("it is a folder");
    else if (S_ISFIFO(mode))
        what = QStringLiteral("it is a named pipe (FIFO)");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        what = QStringLiteral("it is a device");
    else if (S_ISSOCK(mode))
        what = QStringLiteral("it is a socket");
    return problem(InputProblem::NotRegular, what);
}
#endif

} // namespace

InputCheck checkInputFile(const QString &path)
{
    // An empty path is rejected before any system call, so it reads as a missing file.
    if (path.isEmpty())
        return problem(InputProblem::Missing, QStringLiteral("no such file"));
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return problem(InputProblem::Missing, QStringLiteral("no such file"));
    if (info.isDir())
        return problem(InputProblem::NotRegular, QStringLiteral("it is a folder"));
    if (!info.isFile())
        return problem(InputProblem::NotRegular, QStringLiteral("it is not a regular file"));
    return {};
#else
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes and a dangling link reads as
    // missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return ofErrno(errno);
    return ofMode(st.st_mode);
#endif
}

InputCheck openInputFile(QFile &file, const QString &path)
{
    if (const InputCheck check = checkInputFile(path); check.problem != InputProblem::None)
        return check;
#ifdef Q_OS_WIN
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return problem(InputProblem::Unreadable, file.errorString());
    return {};
#else
    // The name may have changed its file since the stat: O_NONBLOCK keeps a pipe from waiting
    // for a writer, and the type of what was opened decides.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ofErrno(errno);
    struct stat st;
    // The type is judged on the descriptor itself, so a file swapped in after the stat is still
    // caught.
    InputCheck check = ::fstat(fd, &st) == 0 ? ofMode(st.st_mode) : ofErrno(errno);
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK is cleared only once the file is known to be regular, so later reads block
    // normally. A failing fcntl turns into the errno problem.
    if (check.problem == InputProblem::None &&
        (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1))
        check = ofErrno(errno);
    if (check.problem == InputProblem::None &&
        !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        check = problem(InputProblem::Unreadable, file.errorString());
    // After a successful open, QFile owns the descriptor through AutoCloseHandle. On every failure
    // path, it is closed here instead.
    if (check.problem != InputProblem::None)
        ::close(fd);
    return check;
#endif
}

FileIdentity identityOf(const QFile &file)
{
    FileIdentity id;
    id.size = file.size();
#ifndef Q_OS_WIN
    struct stat st;
    // The device and inode numbers are filled only when fstat succeeds; otherwise they stay as
    // FileIdentity initialises them. On Windows, only the size is taken.
    if (::fstat(file.handle(), &st) == 0) {
        id.device = static_cast<quint64>(st.st_dev);
        id.inode = static_cast<quint64>(st.st_ino);
    }
#endif
    return id;
}

QString inputProblemText(const QString &path, const InputCheck &check)
{
    // The path is shown with native separators and a final period is added after the cause, so a
    // cause must not end with its own period.
    return QStringLiteral("Unable to open %1: %2.")
        .arg(QDir::toNativeSeparators(path), check.cause);
}
