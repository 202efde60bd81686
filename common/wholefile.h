// A whole file or nothing: the new contents go to a temporary file beside the target, and
// only once every byte is written, synced and the file closed does it take the target's name.
// Any failure on the way leaves the old file (or no file) exactly as it was and removes the
// temporary file; so does SIGINT, SIGTERM or SIGHUP while it is written. The target is
// checked first: a symbolic link is followed (the link stays, the file it leads to is
// replaced), anything but a regular file is refused, and so is the file being read.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#ifdef Q_OS_WIN
class QSaveFile;
#endif

class WholeFile
{
public:
    // What stopped the write, in the order the steps run.
    enum class Failure {
        None,
        NotRegular,   // the target is a folder, pipe, socket or device: nothing opened
        SameAsSource, // the target is one of the files being read: nothing written
        Unresolved,   // the target's symbolic link cannot be followed
        Create,       // the temporary file cannot be created
        Write,
        Sync,       // the data could not be synced or the file closed
        Replace,    // the rename over the target failed
        FolderSync, // the new file is in place, but its folder could not be synced
    };

    explicit WholeFile(const QString &target);
    // Removes the temporary file unless commit() succeeded.
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // The files the new contents are made from (any path or link to them): a target that is
    // one of them (same file, also through a link or another name) is refused. Call before
    // open().
    void setSources(const QStringList &paths) { m_sources = paths; }

    // Checks the target and creates the temporary file beside the file it leads to (removing
    // the temporary files an interrupted write of the same target left there); false when the
    // target is refused or the file cannot be created.
    bool open();
    // Writes every byte (no buffering of its own: each call reaches the system); false on any
    // failure, after which every later call fails too.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Syncs and closes the temporary file, renames it over the target and syncs the folder.
    // True only when all of it succeeded; on false the target is untouched, except after a
    // failed folder sync (inPlace() true): the new file then stands under the target's name
    // but may not survive a power loss.
    bool commit();
    // Gives up: the temporary file is removed, the target untouched.
    void cancel();

    Failure failure() const { return m_failure; }
    // True when commit() put the new file in place (also when the folder sync then failed).
    bool inPlace() const { return m_committed; }
    // One sentence on the failure with the system's reason ("Read-only file system"); empty
    // while nothing failed.
    QString errorString() const;
    // The system's own words on the failure ("Read-only file system"), empty for a refusal.
    QString systemReason() const { return m_reason; }

    // Why target cannot take a whole-file write made from sources, before any work is done:
    // an empty string when it can, otherwise the sentence errorString() would give. open()
    // checks again.
    static QString refusal(const QString &target, const QStringList &sources = {});

    // The temporary file's name beside target: short enough for the file system's name limit
    // whenever the target's own name fits it.
    static QString temporaryName(const QString &target, quint32 salt);

private:
    bool checkTarget();
    bool fail(Failure failure, const QString &reason);
    void removeStaleTemporaries();

    QString m_target; // as given, absolute
    QString m_final;  // the file the target leads to (itself unless it is a link)
    QStringList m_sources;
    QString m_temp;
    QString m_detail; // what a refusal names (the kind of file found)
    QString m_reason; // the system's words on the failure
#ifdef Q_OS_WIN
    QSaveFile *m_file = nullptr;
#else
    int m_fd = -1;
    int m_live = -1; // the temporary file's entry in the table of names removed on a signal
#endif
    Failure m_failure = Failure::None;
    bool m_committed = false;
};

// The whole of data as the new contents of path; false when anything failed (path untouched
// unless only the folder sync failed). why, when given, receives the failure's sentence;
// sources as for WholeFile::setSources.
bool writeWholeFile(const QString &path, const QByteArray &data, QString *why = nullptr,
                    const QStringList &sources = {});
