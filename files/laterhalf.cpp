// The later half's thread: the line where it starts, the LF bytes before it, then its sample
// lines into the slot and their TIME and marks beside.
#include "files/laterhalf.h"

#include "files/scan/lines.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr qint64 COUNT_CHUNK_BYTES = 1 << 20;

// std::llround for 0 <= x < 2^62 without the library call: x - trunc(x) is exact, and a half
// goes up, as llround takes it away from zero.
int64_t roundPositive(double x)
{
    const auto whole = static_cast<int64_t>(x);
    return whole + (x - static_cast<double>(whole) >= 0.5);
}

} // namespace

int32_t lineTimeMs(TDateTime time)
{
    return static_cast<int32_t>(roundPositive(time * MS_PER_DAY));
}

LaterHalf::LaterHalf(const QString &name, const FileIdentity &identity, qint64 at,
                     const ReadStaging &staging)
    : m_staging(staging), m_identity(identity), m_at(at)
{
    std::memcpy(m_info, staging.info, sizeof m_info);
    std::memcpy(sample, staging.sample, sizeof sample);
    m_staging.info = m_info;
    m_staging.sample = sample;
    m_staging.marks = &marks;
    m_thread = std::thread([this, name] { run(name); });
}

LaterHalf::~LaterHalf()
{
    cancel();
}

qint64 LaterHalf::begin()
{
    m_begin.wait(-2);
    return m_begin.load();
}

int32_t LaterHalf::base()
{
    m_base.wait(-1);
    return m_base.load();
}

void LaterHalf::cancel()
{
    m_cancel = true;
    wait();
}

void LaterHalf::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void LaterHalf::run(const QString &name)
{
    QFile file;
    try {
        if (openInputFile(file, name).problem == InputProblem::None)
            read(file);
    } catch (const FileValueError &e) {
        error = e;
        end = End::ValueError;
    } catch (...) { // memory: the earlier half reads on alone
        end = End::Failed;
    }
    // Whoever waits learns that nothing more comes.
    if (m_begin.load() == -2) {
        m_begin = -1;
        m_begin.notify_all();
    }
    if (m_base.load() == -1) {
        m_base = SAMPLE_MAX;
        m_base.notify_all();
    }
}

void LaterHalf::read(QFile &file)
{
    // The first line start at or after m_at: behind the first LF from m_at - 1 on.
    const auto chunk = std::make_unique<char[]>(COUNT_CHUNK_BYTES);
    qint64 begin = -1;
    if (m_at >= 1 && file.seek(m_at - 1)) {
        for (qint64 offset = m_at - 1; begin < 0 && !m_cancel;) {
            const qint64 got = file.read(chunk.get(), COUNT_CHUNK_BYTES);
            if (got <= 0)
                break;
            if (const void *lf = std::memchr(chunk.get(), '\n', size_t(got)))
                begin = offset + (static_cast<const char *>(lf) - chunk.get()) + 1;
            offset += got;
        }
    }
    m_begin = begin;
    m_begin.notify_all();
    if (begin < 0 || m_cancel || !(identityOf(file) == m_identity) || !file.seek(0))
        return;

    int64_t lfs = 0;
    for (qint64 left = begin; left > 0 && !m_cancel;) {
        const qint64 got = file.read(chunk.get(), std::min(left, COUNT_CHUNK_BYTES));
        if (got <= 0)
            return;
        lfs += int64_t(countLf(chunk.get(), size_t(got)));
        left -= got;
    }
    const int32_t base =
        static_cast<int32_t>(std::clamp<int64_t>(lfs - FIRST_SAMPLE_LINE, 0, SAMPLE_MAX));
    lineMs.reserve(size_t(SAMPLE_MAX - base) + 1);
    if (m_cancel)
        return;
    m_base = base;
    m_base.notify_all();

    LineSource source(file);
    LINE_BUFF_TYPE line{};
    line.ln = FIRST_SAMPLE_LINE;
    ReadStaging &st = m_staging;
    const bool two = st.info[0].NumCH == 2 && st.freeNo2 != -1;
    for (int32_t j = 0;; ++j) {
        if (m_cancel) {
            end = End::Failed;
            return;
        }
        const int32_t place = base + j;
        if (place >= SAMPLE_MAX) {
            resume = begin + source.position();
            resumeLf = source.m_lfCount;
            moreAfter = ReadLine(source, line) != 0;
            end = End::SlotEnd;
            return;
        }
        if (ReadLine(source, line) == 0) {
            end = source.failed() ? End::ReadError : End::EndOfFile;
            return;
        }
        st.info[0].Ex_count = j; // the index its marks are noted at
        if (GetColumn(line, st)) {
            lineMs.push_back(UNREADABLE);
            continue;
        }
        lineMs.push_back(lineTimeMs(st.sample[0].Time));
        SAMPLE_TYPE &s = SampleData[st.freeNo][place];
        s = st.sample[0];
        s.Seq = place;
        if (two) {
            SAMPLE_TYPE &s2 = SampleData[st.freeNo2][place];
            s2 = st.sample[1];
            s2.Seq = place;
        }
    }
}
