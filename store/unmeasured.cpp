// Finding again the samples the reader filled in or repeated, and the sensor's blank ones.
#include "unmeasured.h"

namespace {

// Every value a copy carries over, the time, the sequence number and the status aside.
bool sameReadings(const SAMPLE_TYPE &a, const SAMPLE_TYPE &b)
{
    auto same = [](const float *x, const float *y, int n) {
        for (int i = 0; i < n; ++i) {
            if (x[i] != y[i])
                return false;
        }
        return true;
    };
    return a.Batt == b.Batt && same(a.Nirs, b.Nirs, 4) && same(a.Acc, b.Acc, 3) &&
           same(a.Gyr, b.Gyr, 3);
}

void addRun(QList<SampleRun> &runs, SampleKind kind, int i)
{
    if (!runs.isEmpty() && runs.back().kind == kind && runs.back().first + runs.back().count == i)
        ++runs.back().count;
    else
        runs.append({kind, i, 1});
}

} // namespace

UnmeasuredScan::UnmeasuredScan(const SAMPLE_TYPE *samples, int32_t intervalMs)
    : m_samples(samples), m_interval(msToDays(intervalMs))
{
}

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

QList<SampleRun> unmeasuredRuns(const SAMPLE_TYPE *s, int count, int32_t intervalMs)
{
    QList<SampleRun> runs;
    if (s == nullptr || count <= 0)
        return runs;
    UnmeasuredScan scan(s, intervalMs);
    for (int i = 0; i < count; ++i) {
        const SampleKind kind = scan.kind(i);
        if (kind != SampleKind::Measured)
            addRun(runs, kind, i);
    }
    return runs;
}
