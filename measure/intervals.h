// Event intervals and clock times on a recording's time grid.
#pragma once

#include "measure/measureindex.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// The intervals the event marks of slot s (every one: its event list and the marks beyond it)
// cut its recording into: a mark at sample m starts an
// interval that ends just before the next mark; the first interval runs from sample 0 when the
// first mark is later; the last ends at the last sample. Marks outside the recording and
// repeated marks are ignored; without marks, the whole recording is one interval.
QList<SampleSpan> eventIntervals(int s);
// The same over given marks (any order) of a recording of count samples.
QList<SampleSpan> eventIntervals(QList<int32_t> marks, int count);

// Clock time of sample i on the time grid: start + i x intervalMs.
TDateTime sampleClock(const DATA_INFO_TYPE &info, int i);
// "YYYY-MM-DD hh:mm:ss.zzz".
QString clockText(TDateTime value);
// The locale's short date and a time with milliseconds, for the panel.
QString clockTextLocale(TDateTime value, const QLocale &locale);
// Seconds from the first to the last sample of a span (its samples' times, so a one-sample span
// lasts 0 s).
double spanSeconds(SampleSpan span, int intervalMs);

// A clock time of day as "hh:mm:ss" or "hh:mm:ss.zzz" (1 to 3 digits) in milliseconds since
// midnight; absent when it is not one.
std::optional<int64_t> parseClockTime(const QString &text);

// The samples of a recording (start Log_start, count samples at intervalMs) whose clock time
// lies in [from, to], both times of day in ms. A clock time names its first occurrence at or
// after the recording's start, and `to` its first occurrence at or after `from`, so a span may
// cross midnight (23:59:00 to 00:01:00). Absent, with why, when it reaches outside the
// recording or holds no sample.
struct ClockSpan
{
    std::optional<SampleSpan> span;
    QString problem;
};
ClockSpan spanOfClockTimes(const DATA_INFO_TYPE &info, int64_t fromMs, int64_t toMs);
