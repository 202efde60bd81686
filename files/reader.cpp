// The Open command: the reading loop with its filled-in and repeated samples, the slot limit
// and the messages of every failure.
#include "files/reader.h"

#include "files/fileload.h"
#include "files/format.h"
#include "files/inputfile.h"
#include "store/store.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace {

const QString kNoRoom = QStringLiteral("Unable to open anymore.");
const QString kFormatError = QStringLiteral("Data format error.");
const QString kReadError = QStringLiteral("Unable to read the file.");
const QString kNoMemory = QStringLiteral("Not enough memory to read the file.");
constexpr int QUOTED_TEXT_MAX = 40; // characters of a faulty cell shown in the message
// From this size on, the sample lines are read in two halves at once: below it the thread
// costs more than it saves.
constexpr qint64 SPLIT_BYTES_MIN = 4 << 20;
// Where the later half starts, in thousandths of the file: the earlier half also joins them.
constexpr qint64 SPLIT_PERMILLE = 515;

void startStaging()
{
    ClearInfo(NewInfo[0]);
    ClearInfo(NewInfo[1]);
    ClearEventList(FreeNo);
    if (FreeNo2 != -1)
        ClearEventList(FreeNo2);
}

QString quoted(const QByteArray &text)
{
    QString t = QString::fromLatin1(text);
    if (t.size() > QUOTED_TEXT_MAX)
        t = t.left(QUOTED_TEXT_MAX) + QStringLiteral("...");
    return QLatin1Char('"') + t + QLatin1Char('"');
}

bool sameWholeSeconds(TDateTime a, TDateTime b)
{
    const DateTimeParts x = decodeDateTime(a), y = decodeDateTime(b);
    return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
           x.minute == y.minute && x.second == y.second;
}

// Line 0 to 2 as read against the header they were written from.
bool sameHeader(const DATA_INFO_TYPE &read, const DATA_INFO_TYPE &written)
{
    char name[DEVICE_NAME_MAX + 1];
    carriedDeviceName(written, name);
    return read.DeviceType == written.DeviceType && read.NumCH == 1 && read.Rev2 &&
           std::strcmp(read.Log_Device, name) == 0 && read.Log_Rate == written.Log_Rate &&
           carries(read.Log_FatThick, carriedFatThick(written.Log_FatThick), 1) &&
           read.Log_Range[0] == written.Log_Range[0] && read.Log_Range[1] == written.Log_Range[1] &&
           sameWholeSeconds(read.Log_start, written.Log_start) &&
           sameWholeSeconds(read.Log_end, written.Log_end);
}

} // namespace

bool SavedFileMatches(const QString &fileName)
{
    // The staging area is the reader's working space: what it holds is put back afterwards.
    const DATA_INFO_TYPE written = NewInfo[0];
    const DATA_INFO_TYPE second = NewInfo[1];
    const SAMPLE_TYPE samples[CHANNEL_MAX] = {NewSample[0], NewSample[1]};
    const int32_t freeNo2 = FreeNo2;
    const int32_t deviceType = CurDeviceType;
    int32_t marks[EVENT_MAX];
    std::copy(EventList[FreeNo], EventList[FreeNo] + EVENT_MAX, marks);
    // The marks beyond the list too: the file must carry every one of them.
    const int32_t overflowCount = EventOverflowCount[FreeNo];
    const std::vector<uint64_t> overflow(
        EventOverflow[FreeNo], EventOverflow[FreeNo] + (overflowCount ? EVENT_OVERFLOW_WORDS : 0));
    const QList<int32_t> writtenMarks = EventMarks(FreeNo, written.Ex_count);

    QFile file;
    bool same = openInputFile(file, fileName).problem == InputProblem::None;
    if (same) {
        FreeNo2 = -1;
        startStaging();
        FileLoad load(SampleData[FreeNo], written.Ex_count);
        FileLoad::Stop stop;
        try {
            LineSource source(file);
            stop = load.run(source);
        } catch (const FileValueError &) {
            stop = FileLoad::Stop::FormatError;
        } catch (const std::bad_alloc &) { // not read back: not confirmed
            stop = FileLoad::Stop::ReadError;
        }
        const bool whole =
            stop == FileLoad::Stop::EndOfFile || (stop == FileLoad::Stop::Full && !load.leftOut());
        same = whole && !load.mismatch() && NewInfo[0].Ex_count == written.Ex_count &&
               sameHeader(NewInfo[0], written) && EventMarks(FreeNo, SAMPLE_MAX) == writtenMarks;
    }

    NewInfo[0] = written;
    NewInfo[1] = second;
    NewSample[0] = samples[0];
    NewSample[1] = samples[1];
    FreeNo2 = freeNo2;
    CurDeviceType = deviceType;
    ClearEventList(FreeNo);
    std::copy(marks, marks + EVENT_MAX, EventList[FreeNo]);
    std::copy(overflow.begin(), overflow.end(), EventOverflow[FreeNo]);
    EventOverflowCount[FreeNo] = overflowCount;
    return same;
}

QString marksNotShownText(int32_t count)
{
    return QStringLiteral("%1 event marks are not shown: a graph shows the first %2 marks of a "
                          "recording. Exports carry them all.")
        .arg(count)
        .arg(EVENT_MAX);
}

QString conversionErrorText(const FileValueError &error)
{
    QString what;
    switch (error.kind) {
    case FileValueError::Number:
        what = QStringLiteral("Invalid number");
        break;
    case FileValueError::DateTime:
        what = QStringLiteral("Invalid date or time");
        break;
    case FileValueError::TimeOfDay:
        what = QStringLiteral("Invalid time");
        break;
    }
    return QStringLiteral("%1 %2 in line %3, cell %4 of the file.")
        .arg(what, quoted(error.text))
        .arg(error.fileLine)
        .arg(error.cell + 1);
}

namespace {
// The rest of Open once a name is chosen. A file named outside the dialog that is missing or
// unreadable is reported too (the dialog offers only files that exist); one that is not a
// regular file always is, before anything waits on it.
void openChosenFile(Prompts &prompts, const QString &name, bool named, qint64 splitAt = 0);
} // namespace
void OpenMeasurementFile(Prompts &prompts)
{
    if (!SetFreeNo()) {
        prompts.notice(kNoRoom);
        return;
    }
    OpenDialogFileName.clear();
    FileDialogSpec dialogSpec;
    dialogSpec.filterName = QStringLiteral("CSVファイル");
    dialogSpec.filterPattern = QStringLiteral("*.csv");
    dialogSpec.defaultExtension = QStringLiteral("csv");
    const QString name = prompts.openFileName(dialogSpec);
    if (name.isEmpty())
        return;
    openChosenFile(prompts, name, false);
}

void OpenMeasurementFile(Prompts &prompts, const QString &name)
{
    if (!SetFreeNo()) {
        prompts.notice(kNoRoom);
        return;
    }
    OpenDialogFileName.clear();
    openChosenFile(prompts, name, true);
}

void OpenMeasurementFile(Prompts &prompts, const QString &name, qint64 splitAt)
{
    if (!SetFreeNo()) {
        prompts.notice(kNoRoom);
        return;
    }
    OpenDialogFileName.clear();
    openChosenFile(prompts, name, true, splitAt);
}

namespace {

// Open's reading of name into FreeNo (and FreeNo2), up to the entry: what it tells goes to
// prompts, and the staging area holds what is to be entered. False when the file could not be
// opened: then nothing is to be entered and the staging area is as it was. headerType gets
// line 0's sensor model once accepted, else -1; checkType false leaves its check against the
// windows to the caller. splitAt: where the later half of the sample lines starts (0: chosen
// by the file's size, -1: read in one pass).
bool readChosenFile(Prompts &prompts, const QString &name, bool named, bool checkType,
                    int32_t &headerType, qint64 splitAt)
{
    headerType = -1;
    QFile file;
    if (const InputCheck check = openInputFile(file, name); check.problem != InputProblem::None) {
        if (named || check.problem == InputProblem::NotRegular)
            prompts.notice(inputProblemText(name, check));
        return false;
    }

    startStaging();
    prompts.setBusy(true);
    FileLoad load(prompts, checkType);
    FileLoad::Stop stop;
    QString failure; // why the reading stopped short, when not for a format error
    try {
        LineSource source(file);
        if (splitAt == 0 && file.size() >= SPLIT_BYTES_MIN)
            splitAt = file.size() * SPLIT_PERMILLE / 1000;
        if (splitAt > 0)
            load.splitAt(file, name, splitAt);
        stop = load.run(source);
    } catch (const FileValueError &e) {
        failure = conversionErrorText(e);
        stop = FileLoad::Stop::FormatError;
    } catch (const std::bad_alloc &) { // the read buffer: nothing else is allocated
        failure = kNoMemory;
        stop = FileLoad::Stop::ReadError;
    }
    file.close();
    prompts.setBusy(false);

    // A read that failed before the end would enter a cut recording as if it were whole.
    if (stop == FileLoad::Stop::ReadError && failure.isEmpty())
        failure = kReadError;
    if (stop == FileLoad::Stop::FormatError || stop == FileLoad::Stop::ReadError) {
        prompts.notice(failure.isEmpty() ? kFormatError : failure);
        NewInfo[0].Ex_count = 0;
        NewInfo[1].Ex_count = 0;
    }
    headerType = load.headerType();
    return true;
}

// Open's entry of what the staging area holds for FreeNo (and FreeNo2).
void enterChosenFile(Prompts &prompts)
{
    // Marks beyond a slot's event list are kept (the exports carry them) but not drawn.
    int32_t notShown = NewInfo[0].Ex_count > 0 ? EventOverflowCount[FreeNo] : 0;
    if (NewInfo[1].Ex_count > 0)
        notShown += EventOverflowCount[FreeNo2];
    if (NewInfo[0].Ex_count > 0)
        EntryNewData(SOURCE_OPEN_DIALOG);
    if (NewInfo[1].Ex_count > 0) {
        FreeNo = FreeNo2;
        NewInfo[0] = NewInfo[1];
        EntryNewData(SOURCE_OPEN_DIALOG);
    }
    if (notShown > 0)
        prompts.notice(marksNotShownText(notShown));
}

void openChosenFile(Prompts &prompts, const QString &name, bool named, qint64 splitAt)
{
    OpenDialogFileName = name;
    int32_t headerType;
    if (readChosenFile(prompts, name, named, true, headerType, splitAt))
        enterChosenFile(prompts);
}

// Prompts that keep the notices of a reading apart from the user-interface thread; a reading
// asks nothing else.
class KeptNotices : public Prompts
{
public:
    explicit KeptNotices(QStringList &notices) : m_notices(notices) {}
    void notice(const QString &text) override { m_notices.append(text); }
    void error(const QString &text) override { m_notices.append(text); }
    bool caution(const QString &) override { return false; }
    void platformError(const QString &text) override { m_notices.append(text); }
    QString openFileName(const FileDialogSpec &) override { return {}; }
    QString saveFileName(const FileDialogSpec &) override { return {}; }
    void beep() override {}
    void setBusy(bool) override {}

private:
    QStringList &m_notices;
};

} // namespace

void ReadFileApart(FileReading &reading)
{
    FreeNo = reading.slot;
    FreeNo2 = -1;
    reading.notices.clear();
    KeptNotices kept(reading.notices);
    // The files named at start are read side by side already: each in one pass.
    reading.opened = readChosenFile(kept, reading.name, true, false, reading.headerType, -1);
    reading.info[0] = NewInfo[0];
    reading.info[1] = NewInfo[1];
}

bool EnterFileReading(Prompts &prompts, const FileReading &reading)
{
    if (!SetFreeNo()) {
        prompts.notice(kNoRoom);
        return true;
    }
    // A file of two channels fills FreeNo2 too, which the reading left alone.
    if (FreeNo != reading.slot || reading.info[0].NumCH == 2)
        return false;
    OpenDialogFileName = reading.name;
    if (!reading.opened) {
        for (const QString &text : reading.notices)
            prompts.notice(text);
        return true;
    }
    NewInfo[0] = reading.info[0];
    NewInfo[1] = reading.info[1];
    if (reading.headerType != -1) {
        if (WindowCount != 0 && CurDeviceType != reading.headerType) {
            prompts.notice(otherTypeText()); // read no further than line 0: nothing to enter
            NewInfo[0].Ex_count = 0;
            NewInfo[1].Ex_count = 0;
            return true;
        }
        CurDeviceType = reading.headerType;
    }
    for (const QString &text : reading.notices)
        prompts.notice(text);
    enterChosenFile(prompts);
    return true;
}
