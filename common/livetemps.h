// The temporary files being written, by name: SIGINT, SIGTERM and SIGHUP remove them before
// the process ends as the signal ends it. POSIX only.
#pragma once

// Installs the handlers, once, for those of the three signals whose disposition is still the
// default: an ignored signal stays ignored, a handler of the program's own stays in place.
void installLiveTemporaryCleanup();
// Enters path, a file this process has just created; returns the entry, or -1 when the table
// is full or the name longer than it holds (the file is then not removed on a signal).
int addLiveTemporary(const char *path);
// Drops an entry once its file is renamed or removed; -1 is ignored.
void dropLiveTemporary(int entry);
