// Event intervals, clock times on the time grid and clock-time spans.
#include "measure/intervals.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

// Milliseconds in one day, the modulus that folds clock-time differences into a single day.
constexpr int64_t DAY_MS = 86400000;

} // namespace

QList<SampleSpan> eventIntervals(QList<int32_t> marks, int count)
{
    QList<SampleSpan> out;
    if (count <= 0)
        return out;
    // Marks outside 0..count-1 are dropped, then sorted and deduplicated so that every interval is
    // non-empty and the intervals ascend. For example, marks {5, 2, 5, 20} with count 10 become
    // {2, 5}, then {0, 2, 5} after the prepend, giving the spans 0–1, 2–4 and 5–9.
    marks.removeIf([count](int32_t m) { return m < 0 || m >= count; });
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    // Sample 0 is prepended when there are no marks or the first mark is later, so the intervals
    // always cover the whole recording.
    if (marks.isEmpty() || marks.front() > 0)
        marks.prepend(0);
    for (qsizetype k = 0; k < marks.size(); ++k) {
        const int end = k + 1 < marks.size() ? marks[k + 1] - 1 : count - 1;
        out.append({marks[k], end});
    }
    return out;
}

QList<SampleSpan> eventIntervals(int s)
{
    if (s < 0 || s >= SLOT_COUNT)
        return {};
    // Clamped so that a damaged header count can never index past the slot's sample array.
    const int count = std::clamp(DataInfo[s].Ex_count, 0, SAMPLE_MAX);
    return eventIntervals(EventMarks(s, count), count);
}

TDateTime sampleClock(const DATA_INFO_TYPE &info, int i)
{
    return info.Log_start + msToDays(double(i) * info.Log_Rate);
}

QString clockText(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour,
                             p.minute, p.second, p.msec);
}

QString clockTextLocale(TDateTime value, const QLocale &locale)
{
    const DateTimeParts p = decodeDateTime(value);
    const QDate date(p.year, p.month, p.day);
    const QTime time(p.hour, p.minute, p.second, p.msec);
    return locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time, QStringLiteral("HH:mm:ss.zzz"));
}

double spanSeconds(SampleSpan span, int intervalMs)
{
    return double(span.to - span.from) * intervalMs / 1000.0;
}

std::optional<int64_t> parseClockTime(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,3}))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int sec = m.captured(3).toInt();
    const QString frac = m.captured(4);
    // The fraction is padded on the right and cut to three digits, so ".5" gives 500 ms and ".05"
    // gives 50 ms.
    const int ms = frac.isEmpty() ? 0 : (frac + QStringLiteral("00")).left(3).toInt();
    if (!isValidTime(h, min, sec, ms))
        return std::nullopt;
    return ((int64_t(h) * 60 + min) * 60 + sec) * 1000 + ms;
}

ClockSpan spanOfClockTimes(const DATA_INFO_TYPE &info, int64_t fromMs, int64_t toMs)
{
    ClockSpan out;
    const int count = info.Ex_count;
    if (count <= 0 || info.Log_Rate <= 0) {
        out.problem = QStringLiteral("the recording holds no samples");
        return out;
    }
    // Milliseconds from the first sample, on the recording's own time grid.
    const int64_t startMs = timeOfDayMs(info.Log_start);
    // C++ % keeps the dividend's sign, so DAY_MS is added before the second modulus to fold the
    // offset into 0..DAY_MS-1. For example, a start at 23:58:00 and a from of 00:01:00 give 180000
    // ms, three minutes after the start.
    const int64_t fromOffset = ((fromMs - startMs) % DAY_MS + DAY_MS) % DAY_MS;
    // The duration is folded the same way and added to fromOffset, so to never lies before from;
    // equal times give a zero-length span.
    const int64_t toOffset = fromOffset + ((toMs - fromMs) % DAY_MS + DAY_MS) % DAY_MS;
    const int64_t lastOffset = int64_t(count - 1) * info.Log_Rate;
    if (fromOffset > lastOffset || toOffset > lastOffset) {
        out.problem =
            QStringLiteral("the span reaches outside the recording (%1 to %2)")
                .arg(clockText(sampleClock(info, 0)), clockText(sampleClock(info, count - 1)));
        return out;
    }
    // The first sample at or after fromOffset, by ceiling division. With Log_Rate 500 and
    // fromOffset 1200, first is 3 (at 1500 ms); a toOffset of 1400 gives last 2, so no sample lies
    // in the span.
    const int64_t first = (fromOffset + info.Log_Rate - 1) / info.Log_Rate; // ceil
    const int64_t last = toOffset / info.Log_Rate;
    if (first > last) {
        out.problem = QStringLiteral("no sample lies in the span");
        return out;
    }
    out.span = SampleSpan{int(first), int(last)};
    return out;
}
