// The measurement files named on the command line (a desktop's "open with").
#pragma once

#include <QStringList>
#include <optional>

// The files among arguments (the program's name first, then what follows it), "file:" URLs
// turned into paths, in order.
QStringList commandLineFiles(const QStringList &arguments);
// The same from main's own arguments, before the application object exists: nullopt when one
// of them looks like an option ("-..."), which only the application object tells apart from a
// name, and always on Windows.
std::optional<QStringList> commandLineFilesEarly(int argc, char *argv[]);
