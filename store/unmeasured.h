// The samples of a recording that carry no measurement of their own: filled in by the reader
// where the TIME column skipped ahead, repeated in place of an unreadable line, or left blank
// by the sensor. The exports mark them, the measurements leave them out.
#pragma once

#include "store/store.h"

#include <QList>

enum class SampleKind { Measured, Filled, Repeated, Blank };

struct SampleRun
{
    SampleKind kind;
    int first; // sample index
    int count;
};

// The runs of samples[0 .. count-1] (sampling interval intervalMs) that carry no measurement
// of their own, ascending:
// - Repeated: flagged STATUS_REPEATED by the reader, a copy of the sample before it with the
//   same time, in place of an unreadable line;
// - Blank: flagged STATUS_BLANK by the sensor;
// - Filled: a sample the reader added where the TIME column skipped ahead. The reader does
//   not flag these; they are found again by following the reader's expected-time count: a
//   sample at exactly the expected time that repeats every value of the sample before it.
//   A measured line that repeats its predecessor exactly at the expected time is counted
//   with them (it carries nothing its predecessor does not).
QList<SampleRun> unmeasuredRuns(const SAMPLE_TYPE *samples, int count, int32_t intervalMs);

// The same sample by sample, for a caller that passes over the samples anyway: kind(i) for
// i = 0, 1, 2, ... in this order gives each sample's kind (Measured for the others).
class UnmeasuredScan
{
public:
    UnmeasuredScan(const SAMPLE_TYPE *samples, int32_t intervalMs)
        : m_samples(samples), m_interval(msToDays(intervalMs))
    {
    }
    inline SampleKind kind(int i);

private:
    // Every value a copy carries over, the time, the sequence number and the status aside.
    static bool sameReadings(const SAMPLE_TYPE &a, const SAMPLE_TYPE &b)
    {
        for (int k = 0; k < 4; ++k) {
            if (a.Nirs[k] != b.Nirs[k])
                return false;
        }
        for (int k = 0; k < 3; ++k) {
            if (a.Acc[k] != b.Acc[k] || a.Gyr[k] != b.Gyr[k])
                return false;
        }
        return a.Batt == b.Batt;
    }

    const SAMPLE_TYPE *m_samples;
    TDateTime m_interval;
    TDateTime m_expected = 0; // the reader's own count, step for step
};

// Inline: the measurement index calls it once per sample of a recording.
SampleKind UnmeasuredScan::kind(int i)
{
    const SAMPLE_TYPE *s = m_samples;
    if (i == 0) {
        m_expected = s[0].Time;
        return (s[0].Status & STATUS_BLANK) ? SampleKind::Blank : SampleKind::Measured;
    }
    const bool readings = sameReadings(s[i], s[i - 1]);
    const bool repeat =
        (s[i].Status & STATUS_REPEATED) && s[i].Status == (s[i - 1].Status | STATUS_REPEATED);
    if (readings && repeat && s[i].Time == s[i - 1].Time)
        return SampleKind::Repeated; // the expected time stays
    m_expected += m_interval;
    if (s[i].Status & STATUS_BLANK) // the sensor's own flag (an upload has no fills)
        return SampleKind::Blank;
    if (readings && s[i].Status == s[i - 1].Status && s[i].Time == m_expected)
        return SampleKind::Filled;
    if (s[i].Status & STATUS_REPEATED)
        return SampleKind::Repeated;
    return SampleKind::Measured;
}
