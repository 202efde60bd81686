// The Open command: the reading loop with its filled-in and repeated samples, the slot limit
// and the messages of every failure.
#include "files/reader.h"

#include "files/format.h"
#include "files/inputfile.h"
#include "store/store.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

const QString kNoRoom = QStringLiteral("Unable to open anymore.");
const QString kOtherType = QStringLiteral("The type is different from the read data.");
const QString kFormatError = QStringLiteral("Data format error.");
const QString kReadError = QStringLiteral("Unable to read the file.");
const QString kNoMemory = QStringLiteral("Not enough memory to read the file.");
constexpr int FIRST_SAMPLE_LINE = 5;
constexpr int QUOTED_TEXT_MAX = 40; // characters of a faulty cell shown in the message

// One per thread: files may be read into different slots at once.
thread_local LINE_BUFF_TYPE LineBuff;

// One Open command's reading: the staging area fills slot FreeNo (and FreeNo2).
class FileLoad
{
public:
    enum class Stop { None, EndOfFile, Full, OtherType, FormatError, ReadError };

    // checkType false: line 0's sensor model is not checked against the windows' (the caller
    // does it with headerType()).
    FileLoad(Prompts &prompts, bool checkType) : m_prompts(&prompts), m_checkType(checkType) {}
    // A reading that compares every sample with the first count samples of written instead
    // of storing it: nothing is stored, shown or asked.
    FileLoad(const SAMPLE_TYPE *written, int32_t count) : m_written(written), m_writtenCount(count)
    {
    }

    Stop run(LineSource &file);
    // In a comparing reading: true once a sample differed, was filled in or was missing.
    bool mismatch() const { return m_mismatch; }
    // After Stop::Full: true when the file held a sample beyond the slot's last one.
    bool leftOut() const { return m_leftOut; }
    // The sensor model of line 0 once it was accepted, else -1.
    int32_t headerType() const { return m_headerType; }

private:
    bool secondSlot() const { return NewInfo[0].NumCH == 2 && FreeNo2 != -1; }
    bool full() const { return NewInfo[0].Ex_count >= SAMPLE_MAX; }
    void append(int c, const SAMPLE_TYPE &sample);
    void appendCopyOfLast(TDateTime time, uint16_t extraStatus, bool keepTime);
    bool takeSample(); // false when the slot became full
    // The slot is full: notes whether the file goes on with a further line (a sample that
    // cannot be stored) and says so; a file that ends with the slot's last sample is whole.
    Stop stopFull(LineSource &file, LINE_BUFF_TYPE &line);

    bool checking() const { return m_written != nullptr; }
    void notice(const QString &text)
    {
        if (m_prompts)
            m_prompts->notice(text);
    }

    Prompts *m_prompts = nullptr; // none in a comparing reading
    bool m_checkType = true;
    int32_t m_headerType = -1;
    const SAMPLE_TYPE *m_written = nullptr;
    int32_t m_writtenCount = 0;
    bool m_mismatch = false;
    bool m_leftOut = false;
    bool m_error = false;
    TDateTime m_interval = 0; // the sampling interval as a day fraction
    TDateTime m_expected = 0; // the expected time of the next sample
};

// Whole seconds of the time of day of a day fraction, in ms.
int64_t wholeSecondsMs(TDateTime t)
{
    return timeOfDayMs(t) / 1000 * 1000;
}

// Within half a unit of the last of `decimals` decimals, and the rounding to a float of the
// decimal written: the value the file carries for written.
bool carries(double read, double written, int decimals)
{
    constexpr double FLOAT_ROUNDING = 1.2e-7; // 2^-23, relative
    constexpr double HALF_UNIT[] = {0.5, 0.05, 0.005, 0.0005, 0.00005};
    const double expected = carriedValue(written);
    return std::fabs(read - expected) <=
           HALF_UNIT[decimals] * (1 + 1e-9) + FLOAT_ROUNDING * std::fabs(expected);
}

// A sample as read from its line against the sample it was written from, field by field as
// the line carries them: TIME in whole seconds, SEQ, ERROR, BATT and the ten values to their
// decimals.
bool sameAsWritten(const SAMPLE_TYPE &read, const SAMPLE_TYPE &written)
{
    if (wholeSecondsMs(read.Time) != wholeSecondsMs(written.Time) || read.Seq != written.Seq ||
        ((read.Status & STATUS_FILE_ERROR) != 0) != ((written.Status & STATUS_DEVICE_ERROR) != 0) ||
        !carries(read.Batt, written.Batt, 1))
        return false;
    for (int j = 0; j < 3; ++j) {
        if (!carries(read.Nirs[j], written.Nirs[j], 4) ||
            !carries(read.Acc[j], written.Acc[j], 3) || !carries(read.Gyr[j], written.Gyr[j], 1))
            return false;
    }
    return carries(static_cast<double>(read.Nirs[3]) * 100.0,
                   static_cast<double>(written.Nirs[3]) * 100.0, 2);
}

void FileLoad::append(int c, const SAMPLE_TYPE &sample)
{
    DATA_INFO_TYPE &info = NewInfo[c];
    if (checking()) {
        if (info.Ex_count >= m_writtenCount || !sameAsWritten(sample, m_written[info.Ex_count]))
            m_mismatch = true;
        ++info.Ex_count;
        return;
    }
    SAMPLE_TYPE &slot = SampleData[c == 0 ? FreeNo : FreeNo2][info.Ex_count];
    slot = sample;
    slot.Seq = info.Ex_count;
    ++info.Ex_count;
}

void FileLoad::appendCopyOfLast(TDateTime time, uint16_t extraStatus, bool keepTime)
{
    if (checking()) {
        // A sample filled in or standing in for an unreadable line was not written as such.
        m_mismatch = true;
        ++NewInfo[0].Ex_count;
        return;
    }
    for (int c = 0; c < (secondSlot() ? 2 : 1); ++c) {
        SAMPLE_TYPE copy = SampleData[c == 0 ? FreeNo : FreeNo2][NewInfo[c].Ex_count - 1];
        if (!keepTime)
            copy.Time = time;
        copy.Status |= extraStatus;
        append(c, copy);
    }
}

// std::llround for 0 <= x < 2^62 without the library call: x - trunc(x) is exact, and a half
// goes up, as llround takes it away from zero.
int64_t roundPositive(double x)
{
    const auto whole = static_cast<int64_t>(x);
    return whole + (x - static_cast<double>(whole) >= 0.5);
}

bool FileLoad::takeSample()
{
    if (NewInfo[0].Ex_count == 0) {
        m_expected = NewSample[0].Time;
    } else {
        // A TIME running ahead of the interval marks missing samples: repeat the last one.
        const int64_t lineMs = roundPositive(NewSample[0].Time * MS_PER_DAY); // Time >= 0
        m_expected += m_interval;
        while (wholeSecondsMs(m_expected) < lineMs) {
            appendCopyOfLast(m_expected, 0, false);
            if (full()) {
                m_leftOut = true; // the line's own sample finds no room
                return false;
            }
            m_expected += m_interval;
        }
    }
    append(0, NewSample[0]);
    if (secondSlot())
        append(1, NewSample[1]);
    return !full();
}

FileLoad::Stop FileLoad::stopFull(LineSource &file, LINE_BUFF_TYPE &line)
{
    // Any further line would have become a sample (a repeat, if unreadable).
    if (!m_leftOut)
        m_leftOut = ReadLine(file, line) != 0;
    if (m_leftOut)
        notice(kNoRoom);
    return Stop::Full;
}

FileLoad::Stop FileLoad::run(LineSource &file)
{
    LINE_BUFF_TYPE &line = LineBuff;
    line.ln = 0;
    m_error = false;
    for (;;) {
        if (ReadLine(file, line) == 0)
            return file.failed() ? Stop::ReadError : Stop::EndOfFile;
        const int ln = line.ln;
        m_error = GetColumn(line);
        ++line.ln;
        if (ln == 0 && !m_error) {
            m_headerType = NewInfo[0].DeviceType;
            if (m_checkType && !checking() && WindowCount != 0 &&
                CurDeviceType != NewInfo[0].DeviceType) {
                notice(kOtherType);
                return Stop::OtherType;
            }
            CurDeviceType = NewInfo[0].DeviceType;
            m_interval = msToDays(NewInfo[0].Log_Rate);
        }
        if (ln >= FIRST_SAMPLE_LINE) {
            if (!m_error) {
                if (!takeSample())
                    return stopFull(file, line);
            } else if (NewInfo[0].Ex_count > 0) {
                // An unreadable line after the first sample: the last sample stands in for it.
                appendCopyOfLast(0, STATUS_REPEATED, true);
                m_error = false;
                if (full())
                    return stopFull(file, line);
            }
        }
        if (m_error)
            return Stop::FormatError;
    }
}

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
void openChosenFile(Prompts &prompts, const QString &name, bool named);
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

namespace {

// Open's reading of name into FreeNo (and FreeNo2), up to the entry: what it tells goes to
// prompts, and the staging area holds what is to be entered. False when the file could not be
// opened: then nothing is to be entered and the staging area is as it was. headerType gets
// line 0's sensor model once accepted, else -1; checkType false leaves its check against the
// windows to the caller.
bool readChosenFile(Prompts &prompts, const QString &name, bool named, bool checkType,
                    int32_t &headerType)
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

void openChosenFile(Prompts &prompts, const QString &name, bool named)
{
    OpenDialogFileName = name;
    int32_t headerType;
    if (readChosenFile(prompts, name, named, true, headerType))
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
    reading.opened = readChosenFile(kept, reading.name, true, false, reading.headerType);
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
            prompts.notice(kOtherType); // read no further than line 0: nothing to enter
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
