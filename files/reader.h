// The Open command: reads one measurement file, chosen in the open dialog, into the lowest
// free slot (two slots for a two-channel file) and enters it into the next graph window.
#pragma once

#include "common/prompts.h"
#include "files/columns.h"
#include "files/linebuffer.h"
#include "store/store.h"

#include <QStringList>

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

// One named file read apart from its entry, so that several files can be read at once.
struct FileReading
{
    QString name;
    int32_t slot = -1;       // the slot read into, chosen by the caller
    bool opened = false;     // the file could be opened: what it held is to be entered
    int32_t headerType = -1; // line 0's sensor model once it was accepted, else -1
    QStringList notices;     // what Open would have told while reading, in order
    DATA_INFO_TYPE info[CHANNEL_MAX] = {}; // the staging headers the reading left
};

// Reads reading.name into reading.slot alone, as OpenMeasurementFile(prompts, name) reads it
// into FreeNo, keeping what it would tell in reading.notices and leaving the check of line 0's
// sensor model against the windows to EnterFileReading. Uses only this thread's staging area
// and the slot's samples and event marks: threads may read into different free slots at once.
// A file of two channels is read for its first channel only.
void ReadFileApart(FileReading &reading);
// On the user-interface thread, once the reading is done: what OpenMeasurementFile(prompts,
// reading.name) would now tell and enter, taken from the reading. False when the reading does
// not stand for it (FreeNo is now another slot, or the file has two channels): nothing was
// told or changed but FreeNo and FreeNo2, and the file is to be opened anew.
bool EnterFileReading(Prompts &prompts, const FileReading &reading);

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
