// The reading loop: samples appended, filled in and repeated, the slot's limit, and the join
// of a later half read on another thread.
#include "files/fileload.h"

#include "files/format.h"
#include "store/store.h"

#include <cmath>
#include <new>
#include <system_error>

namespace {

const QString kNoRoom = QStringLiteral("Unable to open anymore.");
const QString kOtherType = QStringLiteral("The type is different from the read data.");

// Whole seconds of the time of day of a day fraction, in ms.
int64_t wholeSecondsMs(TDateTime t)
{
    return timeOfDayMs(t) / 1000 * 1000;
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

} // namespace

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
            m_headerType = m_staging.info[0].DeviceType;
            if (m_checkType && !checking() && WindowCount != 0 &&
                CurDeviceType != m_staging.info[0].DeviceType) {
                notice(otherTypeText());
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

const QString &otherTypeText()
{
    return kOtherType;
}
