// The Open command: the reading loop with its filled-in and repeated samples, the slot limit
// and the messages of every failure.
#include "files/reader.h"

#include "files/format.h"
#include "files/inputfile.h"
#include "files/laterhalf.h"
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
const QString kOtherType = QStringLiteral("The type is different from the read data.");
const QString kFormatError = QStringLiteral("Data format error.");
const QString kReadError = QStringLiteral("Unable to read the file.");
const QString kNoMemory = QStringLiteral("Not enough memory to read the file.");
constexpr int FIRST_SAMPLE_LINE = 5;
constexpr int QUOTED_TEXT_MAX = 40; // characters of a faulty cell shown in the message
// From this size on, the sample lines are read in two halves at once: below it the thread
// costs more than it saves.
constexpr qint64 SPLIT_BYTES_MIN = 4 << 20;
// Where the later half starts, in thousandths of the file: the earlier half also joins them.
constexpr qint64 SPLIT_PERMILLE = 515;

// One Open command's reading: the staging area fills slot FreeNo (and FreeNo2).
class FileLoad
{
public:
    enum class Stop { None, EndOfFile, Full, OtherType, FormatError, ReadError };

    explicit FileLoad(Prompts &prompts) : m_prompts(&prompts) {}
    // A reading that compares every sample with the first count samples of written instead
    // of storing it: nothing is stored, shown or asked.
    FileLoad(const SAMPLE_TYPE *written, int32_t count) : m_written(written), m_writtenCount(count)
    {
    }

    // Reads the sample lines from the first line starting at or after byte `at` on a thread of
    // their own, when the reading gets that far (file: the open file, named name).
    void splitAt(QFile &file, const QString &name, qint64 at)
    {
        m_device = &file;
        m_name = name;
        m_splitAt = at;
    }

    Stop run(LineSource &file);
    // In a comparing reading: true once a sample differed, was filled in or was missing.
    bool mismatch() const { return m_mismatch; }
    // After Stop::Full: true when the file held a sample beyond the slot's last one.
    bool leftOut() const { return m_leftOut; }

private:
    bool secondSlot() const { return m_staging.info[0].NumCH == 2 && m_staging.freeNo2 != -1; }
    bool full() const { return m_staging.info[0].Ex_count >= SAMPLE_MAX; }
    void append(int c, const SAMPLE_TYPE &sample);
    void appendCopyOfLast(TDateTime time, uint16_t extraStatus, bool keepTime);
    // Appends the line's samples (s1: the second channel's) after those its TIME (lineMs) says
    // are missing; false when the slot became full.
    bool takeSample(const SAMPLE_TYPE &s0, const SAMPLE_TYPE &s1, int64_t lineMs);
    // The later half: started once the header is read; given up (and its thread ended) when
    // the earlier half writes where it may write or reads past where it begins.
    void startLaterHalf();
    // Index `index` may be written by the earlier half only where the later half writes
    // nothing: when samples filled in have run the earlier half into the later half's places,
    // the later half ends its reading and its samples are moved out of the way first.
    void guardLaterHalf(int32_t index)
    {
        if (m_movedFrom == 0)
            return;
        if (index + FIRST_SAMPLE_LINE >= m_source->m_lfCount || m_source->position() > m_splitAt)
            if (index >= m_half->base())
                clearLaterHalfPlaces();
    }
    void clearLaterHalfPlaces();
    // At a line start from the split on: the stop when the later half ends the reading, none
    // when the reading goes on here (the halves joined, or the later half given up).
    std::optional<Stop> atLaterHalf(LINE_BUFF_TYPE &line);
    std::optional<Stop> joinLaterHalf(LaterHalf &half);
    // Moves the later half's samples from line j on out of the slot, before anything is
    // written where they lie.
    void moveOut(const LaterHalf &half, int32_t j, int32_t base);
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
    const SAMPLE_TYPE *m_written = nullptr;
    int32_t m_writtenCount = 0;
    bool m_mismatch = false;
    bool m_leftOut = false;
    bool m_error = false;
    TDateTime m_interval = 0; // the sampling interval as a day fraction
    TDateTime m_expected = 0; // the expected time of the next sample
    LINE_BUFF_TYPE m_line{};  // cellWord may read bytes behind a short line: never indeterminate
    ReadStaging m_staging;
    LineSource *m_source = nullptr;        // where the lines come from
    std::unique_ptr<LineSource> m_resumed; // after the later half, when the slot has room left

    QFile *m_device = nullptr;
    QString m_name;
    qint64 m_splitAt = -1; // none
    std::unique_ptr<LaterHalf> m_half;
    // Samples of the later half moved out of the slot (per channel), from line m_movedFrom on
    // (none while it is above the later half's last line).
    std::vector<SAMPLE_TYPE> m_moved[CHANNEL_MAX];
    int32_t m_movedFrom = INT32_MAX;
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
    DATA_INFO_TYPE &info = m_staging.info[c];
    if (checking()) {
        if (info.Ex_count >= m_writtenCount || !sameAsWritten(sample, m_written[info.Ex_count]))
            m_mismatch = true;
        ++info.Ex_count;
        return;
    }
    if (m_half)
        guardLaterHalf(info.Ex_count);
    SAMPLE_TYPE &slot = SampleData[c == 0 ? m_staging.freeNo : m_staging.freeNo2][info.Ex_count];
    if (&slot != &sample) // a later half's sample may lie in its place already
        slot = sample;
    slot.Seq = info.Ex_count;
    ++info.Ex_count;
}

void FileLoad::appendCopyOfLast(TDateTime time, uint16_t extraStatus, bool keepTime)
{
    if (checking()) {
        // A sample filled in or standing in for an unreadable line was not written as such.
        m_mismatch = true;
        ++m_staging.info[0].Ex_count;
        return;
    }
    for (int c = 0; c < (secondSlot() ? 2 : 1); ++c) {
        SAMPLE_TYPE copy = SampleData[c == 0 ? m_staging.freeNo : m_staging.freeNo2]
                                     [m_staging.info[c].Ex_count - 1];
        if (!keepTime)
            copy.Time = time;
        copy.Status |= extraStatus;
        append(c, copy);
    }
}

bool FileLoad::takeSample(const SAMPLE_TYPE &s0, const SAMPLE_TYPE &s1, int64_t lineMs)
{
    if (m_staging.info[0].Ex_count == 0) {
        m_expected = s0.Time;
    } else {
        // A TIME running ahead of the interval marks missing samples: repeat the last one.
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
    append(0, s0);
    if (secondSlot())
        append(1, s1);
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

FileLoad::Stop FileLoad::run(LineSource &source)
{
    LINE_BUFF_TYPE &line = m_line;
    m_source = &source;
    m_staging = ReadStaging::store();
    line.ln = 0;
    m_error = false;
    for (;;) {
        if (line.ln >= FIRST_SAMPLE_LINE && m_splitAt >= 0) {
            if (line.ln == FIRST_SAMPLE_LINE && !m_half)
                startLaterHalf();
            if (m_half && m_source->position() >= m_splitAt) {
                if (const std::optional<Stop> stop = atLaterHalf(line))
                    return *stop;
            }
        }
        LineSource &file = *m_source; // another one after the later half, when it left room
        if (ReadLine(file, line) == 0)
            return file.failed() ? Stop::ReadError : Stop::EndOfFile;
        const int ln = line.ln;
        m_error = GetColumn(line, m_staging);
        ++line.ln;
        if (ln == 0 && !m_error) {
            if (!checking() && WindowCount != 0 && CurDeviceType != m_staging.info[0].DeviceType) {
                notice(kOtherType);
                return Stop::OtherType;
            }
            CurDeviceType = m_staging.info[0].DeviceType;
            m_staging.deviceType = CurDeviceType;
            m_interval = msToDays(m_staging.info[0].Log_Rate);
        }
        if (ln >= FIRST_SAMPLE_LINE) {
            if (!m_error) {
                if (!takeSample(m_staging.sample[0], m_staging.sample[1],
                                lineTimeMs(m_staging.sample[0].Time)))
                    return stopFull(file, line);
            } else if (m_staging.info[0].Ex_count > 0) {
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

void FileLoad::startLaterHalf()
{
    // Only a Vm731 file's sample lines carry what places them (their TIME).
    if (checking() || !m_device || m_staging.deviceType != DEVICE_VM731 ||
        m_source->position() >= m_splitAt)
        return;
    try {
        m_half = std::make_unique<LaterHalf>(m_name, identityOf(*m_device), m_splitAt, m_staging);
    } catch (const std::system_error &) { // no thread: one reads it all
    } catch (const std::bad_alloc &) {
    }
}

std::optional<FileLoad::Stop> FileLoad::atLaterHalf(LINE_BUFF_TYPE &line)
{
    const qint64 begin = m_half->begin();
    const qint64 position = m_source->position();
    if (position < begin)
        return std::nullopt; // not there yet
    // A line running over the later half's first line (cut, or its LF taken by a high byte)
    // shows that the later half does not start where a line of this reading does.
    if (begin < 0 || position > begin || m_staging.info[0].Ex_count == 0) {
        m_half.reset();
        return std::nullopt;
    }
    const std::unique_ptr<LaterHalf> half = std::move(m_half);
    half->wait();
    if (half->end == LaterHalf::End::Failed)
        return std::nullopt;
    const std::optional<Stop> stop = joinLaterHalf(*half);
    if (!stop) { // the slot has room beyond the later half's lines: read on from there
        line.ln += static_cast<int32_t>(half->lineMs.size());
        m_device->seek(half->resume);
        m_resumed = std::make_unique<LineSource>(*m_device);
        m_resumed->m_lfCount = m_source->m_lfCount + half->resumeLf;
        m_source = m_resumed.get();
    }
    return stop;
}

void FileLoad::clearLaterHalfPlaces()
{
    m_half->wait();
    try {
        if (m_half->end != LaterHalf::End::Failed) {
            moveOut(*m_half, 0, m_half->base());
            return;
        }
    } catch (const std::bad_alloc &) { // this half reads the rest itself
    }
    m_half.reset();
}

void FileLoad::moveOut(const LaterHalf &half, int32_t j, int32_t base)
{
    const auto n = static_cast<int32_t>(half.lineMs.size());
    for (int c = 0; c < (secondSlot() ? 2 : 1); ++c) {
        const SAMPLE_TYPE *from = SampleData[c == 0 ? m_staging.freeNo : m_staging.freeNo2] + base;
        m_moved[c].assign(from + j, from + n);
    }
    m_movedFrom = j;
}

// The later half's lines as this reading would have taken them: each sample in its place (where
// nothing before it was filled in it lies there already), the repeats, the filled-in samples
// and the marks at the indices they get here, then the later half's end as this reading's.
std::optional<FileLoad::Stop> FileLoad::joinLaterHalf(LaterHalf &half)
{
    const int32_t base = half.base();
    const int32_t lfBefore = m_source->m_lfCount;
    const auto n = static_cast<int32_t>(half.lineMs.size());
    const bool two = secondSlot();
    size_t mark = 0;
    const auto marksOf = [&](int32_t j) {
        for (; mark < half.marks.size() && half.marks[mark].sample == j; ++mark)
            AddEvent(half.marks[mark].slot, m_staging.info[0].Ex_count);
    };
    const auto nextLine = [&](int32_t j) {
        return j + 1 < n || half.end == LaterHalf::End::ValueError ||
               (half.end == LaterHalf::End::SlotEnd && half.moreAfter);
    };
    for (int32_t j = 0; j < n; ++j) {
        marksOf(j);
        const int32_t lineMs = half.lineMs[j];
        const int32_t place = base + j;
        if (lineMs == LaterHalf::UNREADABLE) {
            if (j < m_movedFrom && m_staging.info[0].Ex_count != place)
                moveOut(half, j, base);
            appendCopyOfLast(0, STATUS_REPEATED, true);
        } else {
            const TDateTime next = m_expected + m_interval;
            const bool inPlace = j < m_movedFrom && m_staging.info[0].Ex_count == place;
            if (inPlace && wholeSecondsMs(next) >= lineMs) {
                // Where it lies, numbered already: only counted.
                m_expected = next;
                ++m_staging.info[0].Ex_count;
                m_staging.info[1].Ex_count += two;
            } else {
                if (j < m_movedFrom)
                    moveOut(half, j, base);
                const int32_t k = j - m_movedFrom;
                const SAMPLE_TYPE &s0 = m_moved[0][size_t(k)];
                if (!takeSample(s0, two ? m_moved[1][size_t(k)] : s0, lineMs)) {
                    m_leftOut = m_leftOut || nextLine(j);
                    if (m_leftOut)
                        notice(kNoRoom);
                    return Stop::Full;
                }
                continue;
            }
        }
        if (full()) {
            m_leftOut = nextLine(j);
            if (m_leftOut)
                notice(kNoRoom);
            return Stop::Full;
        }
    }
    marksOf(n);                                            // of a line that failed
    if (n > 0 || half.end == LaterHalf::End::ValueError) { // as its last line left them
        m_staging.sample[0] = half.sample[0];
        m_staging.sample[1] = half.sample[1];
    }
    switch (half.end) {
    case LaterHalf::End::EndOfFile:
        return Stop::EndOfFile;
    case LaterHalf::End::ReadError:
        return Stop::ReadError;
    case LaterHalf::End::ValueError: {
        FileValueError error = *half.error;
        error.fileLine += lfBefore;
        throw error;
    }
    default: // SlotEnd
        return std::nullopt;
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

void openChosenFile(Prompts &prompts, const QString &name, bool named, qint64 splitAt)
{
    OpenDialogFileName = name;
    QFile file;
    if (const InputCheck check = openInputFile(file, name); check.problem != InputProblem::None) {
        if (named || check.problem == InputProblem::NotRegular)
            prompts.notice(inputProblemText(name, check));
        return;
    }

    startStaging();
    prompts.setBusy(true);
    FileLoad::Stop stop;
    QString failure; // why the reading stopped short, when not for a format error
    try {
        LineSource source(file);
        FileLoad load(prompts);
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

} // namespace
