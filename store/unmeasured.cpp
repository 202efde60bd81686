// Finding again the samples the reader filled in or repeated, and the sensor's blank ones.
#include "store/unmeasured.h"

namespace {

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
    UnmeasuredScan scan(s, intervalMs);
    for (int i = 0; i < count; ++i) {
        const SampleKind kind = scan.kind(i);
        if (kind != SampleKind::Measured)
            addRun(runs, kind, i);
    }
    return runs;
}
