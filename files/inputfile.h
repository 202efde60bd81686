// Opening a file to read without ever blocking: only a regular file is opened. A folder, a
// named pipe, a device or a socket is refused by its type before it is opened (opening a pipe
// would wait for a writer, reading a device may never end).
#pragma once

#include <QFile>
#include <QString>

enum class InputProblem { None, Missing, NotRegular, Unreadable };

struct InputCheck
{
    InputProblem problem = InputProblem::None;
    QString cause; // e.g. "no such file", "it is a folder", or the system's reason
};

// What keeps path from being read as a file, without opening it; None for a regular file
// (which may still fail to open).
InputCheck checkInputFile(const QString &path);
// Opens path read-only and unbuffered into file (closed) when it is a regular file that can be
// read; otherwise leaves file closed and says why. Never blocks on the file's type.
InputCheck openInputFile(QFile &file, const QString &path);
// What tells an open file from another: its device and inode where the system has them, and
// its size.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    bool operator==(const FileIdentity &) const = default;
};
FileIdentity identityOf(const QFile &file);

// "Unable to open NAME: CAUSE.", the message for a file that cannot be read.
QString inputProblemText(const QString &path, const InputCheck &check);
