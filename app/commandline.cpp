// The command line's files.
#include "app/commandline.h"

#include <QUrl>

QStringList commandLineFiles(const QStringList &arguments)
{
    QStringList files;
    for (const QString &arg : arguments.mid(1))
        files.append(arg.startsWith(QStringLiteral("file:")) ? QUrl(arg).toLocalFile() : arg);
    return files;
}

std::optional<QStringList> commandLineFilesEarly(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // main's arguments are in the ANSI code page there, which may lose a name's characters;
    // the application object takes the command line as UTF-16.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return std::nullopt;
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (i > 0 && arg.startsWith(QLatin1Char('-')))
            return std::nullopt;
        arguments.append(arg);
    }
    return commandLineFiles(arguments);
#endif
}
