// The Open command: reads one measurement file, chosen in the open dialog, into the lowest
// free slot (two slots for a two-channel file) and enters it into the next graph window.
#pragma once

#include "common/prompts.h"
#include "files/columns.h"
#include "files/linebuffer.h"

// The whole Open command. Every question and message goes through prompts; on success the
// measurement is in the store and shown through the store's window side. A chosen name that
// is not a regular file (a folder, a pipe, a device) is refused with its cause before anything
// waits on it; "Unable to open anymore." after a reading means the file held samples beyond
// the slot's last (a file of exactly SAMPLE_MAX samples opens silently).
void OpenMeasurementFile(Prompts &prompts);
// The same command for a file already named (the command line, a drop on the window): the
// same checks and messages, only without the dialog, and a missing or unreadable file is
// told too ("Unable to open NAME: CAUSE.").
void OpenMeasurementFile(Prompts &prompts, const QString &name);
// The same, its sample lines read in two halves at once from the first line starting at or
// after byte splitAt (0: at about the middle of a large file, as the other two do; -1: in one
// pass). Whatever the split, the same samples, marks and messages.
void OpenMeasurementFile(Prompts &prompts, const QString &name, qint64 splitAt);

// Reads fileName back the way Open reads it, storing and showing nothing, and compares it with
// the recording it was saved from (NewInfo[0] and the samples and event marks of slot FreeNo)
// as the file carries them: the header, every sample (its battery included) and every mark
// (those beyond the event list included), and no line beyond the last sample. True when they
// agree.
// The staging area and slot FreeNo hold afterwards what they held before.
bool SavedFileMatches(const QString &fileName);

// The notice after a file is shown whose marks exceed what its graphs draw: count marks are
// held beyond the event lists.
QString marksNotShownText(int32_t count);

// The message shown for a cell that holds no valid number, date or time.
QString conversionErrorText(const FileValueError &error);
