// What the subcommands of keldra-tool share: the exit status of a usage error and its report.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr int EXIT_USAGE = 2;
// read and export: the file holds more samples than a slot; the first SAMPLE_MAX were read
// (and written, by export) and the rest left out.
inline constexpr int EXIT_CUT = 3;

// Prints "keldra-tool: why" and the subcommand's usage line to stderr; returns EXIT_USAGE.
int usageError(const char *usage, const QString &why);
// When path cannot be read as a file (missing, a folder, a pipe, a device, no permission),
// prints "keldra-tool: cannot read NAME: CAUSE" to stderr and returns 1; else returns 0. Never
// opens a pipe or a device.
int inputFailure(const QString &path);
