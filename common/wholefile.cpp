// The whole-file write on the system's own calls, each result checked: nothing is buffered
// here, so no failure can hide in a flush at the end.
#include "common/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include "common/livetemps.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Bytes of the target's own name kept in the temporary name (at a character boundary); with
// the dot, the separator and the salt the name stays well under 255 bytes.
constexpr qsizetype TEMP_STEM_MAX = 200;
constexpr int TEMP_SALT_DIGITS = 8; // hexadecimal

// "." and the target's name (cut to TEMP_STEM_MAX bytes) and ".~": what every temporary name
// of the target begins with.
QByteArray temporaryPrefix(const QString &target)
{
    QByteArray stem = QFileInfo(target).fileName().toUtf8();
    if (stem.size() > TEMP_STEM_MAX) {
        qsizetype cut = TEMP_STEM_MAX;
        while (cut > 0 && (static_cast<unsigned char>(stem.at(cut)) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        stem.truncate(cut);
    }
    return '.' + stem + ".~";
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

QString WholeFile::temporaryName(const QString &target, quint32 salt)
{
    const QString name = QString::fromUtf8(temporaryPrefix(target)) +
                         QStringLiteral("%1").arg(salt, TEMP_SALT_DIGITS, 16, QLatin1Char('0'));
    return QFileInfo(target).absoluteDir().filePath(name);
}

WholeFile::WholeFile(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath()), m_final(m_target)
{
}

WholeFile::~WholeFile()
{
    if (!m_committed)
        cancel();
}

bool WholeFile::fail(Failure failure, const QString &reason)
{
    m_failure = failure;
    m_reason = reason;
    return false;
}

QString WholeFile::errorString() const
{
    const QString &reason = m_reason; // the system's words
    switch (m_failure) {
    case Failure::None:
        return {};
    case Failure::NotRegular:
        return QStringLiteral("%1 is %2, not a regular file: nothing was written.")
            .arg(shown(m_final), m_detail);
    case Failure::SameAsSource:
        return QStringLiteral("%1 is the file being read: writing it would destroy it, so "
                              "nothing was written.")
            .arg(shown(m_final));
    case Failure::Unresolved:
        return QStringLiteral("The link %1 cannot be followed: %2.").arg(shown(m_target), reason);
    case Failure::Create:
        return QStringLiteral("The file could not be created: %1.").arg(reason);
    case Failure::Write:
        return QStringLiteral("The file could not be written: %1.").arg(reason);
    case Failure::Sync:
        return QStringLiteral("The file could not be written to disk: %1.").arg(reason);
    case Failure::Replace:
        return QStringLiteral("The file could not replace %1: %2.").arg(shown(m_final), reason);
    case Failure::FolderSync:
        return QStringLiteral("The file is in place, but the system could not confirm that it is "
                              "stored durably: %1.")
            .arg(reason);
    }
    return {};
}

QString WholeFile::refusal(const QString &target, const QStringList &sources)
{
    WholeFile file(target);
    file.setSources(sources);
    return file.checkTarget() ? QString() : file.errorString();
}

#ifdef Q_OS_WIN

bool WholeFile::checkTarget()
{
    const QFileInfo link(m_target);
    if (link.isSymLink())
        m_final = link.symLinkTarget();
    const QFileInfo info(m_final);
    if (info.exists() && !info.isFile()) {
        m_detail = info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a device");
        return fail(Failure::NotRegular, QString());
    }
    const QString canonical = info.canonicalFilePath();
    for (const QString &source : m_sources) {
        if (!canonical.isEmpty() &&
            QFileInfo(source).canonicalFilePath().compare(canonical, Qt::CaseInsensitive) == 0)
            return fail(Failure::SameAsSource, QString());
    }
    return true;
}

// Unbuffered, every write reaches the system and is checked; commit() then has nothing left
// to flush and reports the sync and the replacement.
bool WholeFile::open()
{
    if (!checkTarget())
        return false;
    m_file = new QSaveFile(m_final);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString reason = m_file->errorString();
        cancel();
        return fail(Failure::Create, reason);
    }
    return true;
}

bool WholeFile::write(const char *data, qint64 size)
{
    if (m_failure != Failure::None || !m_file)
        return false;
    if (m_file->write(data, size) != size || m_file->error() != QFileDevice::NoError) {
        const QString reason = m_file->errorString();
        cancel();
        return fail(Failure::Write, reason);
    }
    return true;
}

bool WholeFile::commit()
{
    if (m_failure != Failure::None || !m_file || m_file->error() != QFileDevice::NoError) {
        cancel();
        return false;
    }
    m_committed = m_file->commit();
    const QString reason = m_file->errorString();
    delete m_file;
    m_file = nullptr;
    return m_committed || fail(Failure::Replace, reason);
}

void WholeFile::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        delete m_file;
        m_file = nullptr;
    }
}

#else

namespace {

constexpr int CREATE_TRIES = 64; // names already taken are skipped

bool isTemporaryNameOf(const QByteArray &prefix, const char *name)
{
    const size_t length = std::strlen(name);
    if (length != size_t(prefix.size()) + TEMP_SALT_DIGITS ||
        std::memcmp(name, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    for (const char *c = name + prefix.size(); *c; ++c) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f')))
            return false;
    }
    return true;
}

constexpr int LINK_HOPS_MAX = 40;

// The file path leads to: links followed, a relative one from its own folder. The path
// itself when it is no link, or leads nowhere yet (a new file, or the end of a dangling
// link). False with errno when a link cannot be read or the links run in a circle.
bool followLinks(QByteArray path, QByteArray *final)
{
    for (int hop = 0; hop < LINK_HOPS_MAX; ++hop) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *final = path; // a failure to look here is the creation's to report
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (size_t(n) >= sizeof buffer) {
            errno = ENAMETOOLONG;
            return false;
        }
        QByteArray next(buffer, n);
        if (!next.startsWith('/'))
            next = path.left(path.lastIndexOf('/') + 1) + next;
        path = next;
    }
    errno = ELOOP;
    return false;
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("a special file");
}

// Removes path when it is a regular file of this user's that no write holds: a live write
// keeps its temporary file locked.
void removeIfAbandoned(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held;
    struct stat now;
    if (::fstat(fd, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &now) == 0 &&
        now.st_dev == held.st_dev && now.st_ino == held.st_ino)
        ::unlink(path.constData());
    ::close(fd);
}

bool syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES; // a folder that may be written but not read cannot be synced
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    // File systems without a sync for folders say so with EINVAL: nothing more can be done.
    const int syncErrno = errno;
    const bool synced = r == 0 || syncErrno == EINVAL;
    if (::close(fd) != 0)
        return false;
    errno = syncErrno;
    return synced;
}

} // namespace

bool WholeFile::checkTarget()
{
    QByteArray final;
    if (!followLinks(QFile::encodeName(m_target), &final))
        return fail(Failure::Unresolved, qt_error_string(errno));
    m_final = QFile::decodeName(final);
    struct stat target;
    if (::stat(final.constData(), &target) != 0)
        return true; // a new file: nothing of anyone's to lose
    if (!S_ISREG(target.st_mode)) {
        m_detail = kindOf(target.st_mode);
        return fail(Failure::NotRegular, QString());
    }
    for (const QString &source : m_sources) {
        struct stat st;
        if (!source.isEmpty() && ::stat(QFile::encodeName(source).constData(), &st) == 0 &&
            st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return fail(Failure::SameAsSource, QString());
    }
    return true;
}

void WholeFile::removeStaleTemporaries()
{
    const QByteArray folder = QFile::encodeName(QFileInfo(m_final).absolutePath());
    const QByteArray prefix = temporaryPrefix(m_final);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (isTemporaryNameOf(prefix, entry->d_name))
            removeIfAbandoned(folder + '/' + entry->d_name);
    }
    ::closedir(dir);
}

bool WholeFile::open()
{
    if (!checkTarget())
        return false;
    installLiveTemporaryCleanup();
    removeStaleTemporaries();
    // A replaced file keeps its permission bits.
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat old;
    if (::stat(QFile::encodeName(m_final).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
        keepMode = true;
    }
    int createErrno = 0;
    for (int i = 0; i < CREATE_TRIES && m_fd < 0; ++i) {
        m_temp = temporaryName(m_final, QRandomGenerator::global()->generate());
        const QByteArray temp = QFile::encodeName(m_temp);
        // Entered before it exists, so that no signal finds the file made but not entered.
        m_live = addLiveTemporary(temp.constData());
        m_fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        createErrno = errno;
        if (m_fd >= 0)
            break;
        dropLiveTemporary(m_live);
        m_live = -1;
        if (createErrno != EEXIST && createErrno != EINTR)
            break;
    }
    if (m_fd < 0) {
        m_temp.clear();
        return fail(Failure::Create, qt_error_string(createErrno));
    }
    // Held until the file is closed: tells a later write of the same target that this
    // temporary file is no leftover.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    if (keepMode && ::fchmod(m_fd, mode) != 0) {
        const int error = errno;
        cancel();
        return fail(Failure::Create, qt_error_string(error));
    }
    return true;
}

bool WholeFile::write(const char *data, qint64 size)
{
    if (m_failure != Failure::None || m_fd < 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            cancel();
            return fail(Failure::Write, qt_error_string(error));
        }
        data += n;
        size -= n;
    }
    return true;
}

bool WholeFile::commit()
{
    if (m_failure != Failure::None || m_fd < 0) {
        cancel();
        return false;
    }
    int r;
    do {
        r = ::fdatasync(m_fd);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int error = errno;
        cancel();
        return fail(Failure::Sync, qt_error_string(error));
    }
    // close() reports the last deferred write error of some file systems; the descriptor is
    // gone whatever it says.
    const int closed = ::close(m_fd);
    const int closeErrno = errno;
    m_fd = -1;
    if (closed != 0) {
        cancel();
        return fail(Failure::Sync, qt_error_string(closeErrno));
    }
    const QByteArray temp = QFile::encodeName(m_temp);
    const QByteArray target = QFile::encodeName(m_final);
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        cancel();
        return fail(Failure::Replace, qt_error_string(error));
    }
    dropLiveTemporary(m_live);
    m_live = -1;
    m_temp.clear();
    m_committed = true;
    // Once renamed the new file is in place; a folder that cannot be synced still reports a
    // failure, as the replacement may not survive a power loss.
    if (!syncFolder(QFile::encodeName(QFileInfo(m_final).absolutePath())))
        return fail(Failure::FolderSync, qt_error_string(errno));
    return true;
}

void WholeFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
    }
    dropLiveTemporary(m_live);
    m_live = -1;
}

#endif

bool writeWholeFile(const QString &path, const QByteArray &data, QString *why,
                    const QStringList &sources)
{
    WholeFile file(path);
    file.setSources(sources);
    const bool written = file.open() && file.write(data) && file.commit();
    if (!written && why)
        *why = file.errorString();
    return written;
}
