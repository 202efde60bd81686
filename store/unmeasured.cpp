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

QList<SampleRun> unmeasuredRuns(const SAMPLE_TYPE *s, int count, int32_t intervalMs)
{
    QList<SampleRun> runs;
    if (s == nullptr || count <= 0)
        return runs;
    const TDateTime interval = msToDays(intervalMs);
    TDateTime expected = s[0].Time; // the reader's own count, step for step
    if (s[0].Status & STATUS_BLANK)
        addRun(runs, SampleKind::Blank, 0);
    for (int i = 1; i < count; ++i) {
        const bool readings = sameReadings(s[i], s[i - 1]);
        const bool repeat =
            (s[i].Status & STATUS_REPEATED) && s[i].Status == (s[i - 1].Status | STATUS_REPEATED);
        if (readings && repeat && s[i].Time == s[i - 1].Time) {
            addRun(runs, SampleKind::Repeated, i); // the expected time stays
            continue;
        }
        expected += interval;
        if (s[i].Status & STATUS_BLANK) // the sensor's own flag (an upload has no fills)
            addRun(runs, SampleKind::Blank, i);
        else if (readings && s[i].Status == s[i - 1].Status && s[i].Time == expected)
            addRun(runs, SampleKind::Filled, i);
        else if (s[i].Status & STATUS_REPEATED)
            addRun(runs, SampleKind::Repeated, i);
    }
    return runs;
}
