// The measurement index of a recording: which samples were measured, and block summaries of
// every series, so that the statistics of any span cost a pass over about 1/64 of it.
// Built once per recording entered into a slot (the motion channels' summaries on their first
// use); the queries are cheap.
#pragma once

#include "measure/series.h"
#include "store/store.h"
#include "store/unmeasured.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Sample indices of a recording, both inclusive, from <= to.
struct SampleSpan
{
    int from = 0;
    int to = 0;
    int count() const { return to - from + 1; }
    bool operator==(const SampleSpan &) const = default;
};

// What a sample carries. Only Measured samples are used by the statistics.
enum class SampleState {
    Measured,   // a line of the file (or a record of an upload) with status word 0
    FilledIn,   // added by the reader where the TIME column skipped ahead
    Repeated,   // repeated by the reader in place of an unreadable line
    Blank,      // left blank by the sensor
    DeviceError // any other status bit: the ERROR column, the sensor's error flags
};
// "measured", "filled in", "repeated", "blank", "device error".
QString sampleStateText(SampleState state);

// The statistics of one series over the USED samples of a span; a value that needs more used
// samples than there are is absent: mean, min, max, first and last need one, sd, delta and
// slope two.
struct SeriesStats
{
    int n = 0;       // used samples
    int leftOut = 0; // samples of the span that are not used
    std::optional<double> mean, sd /* n - 1 */, min, max, first, last, delta /* last - first */,
        slopePerMin /* least squares against the time grid, unit per minute */;
    int minAt = -1; // sample number (of the recording) of the first minimum, -1 when absent
    int maxAt = -1;
    int firstAt = -1;
    int lastAt = -1;
};

class MeasureIndex
{
public:
    // Samples summarised per block.
    static constexpr int BLOCK = 64;

    // Builds the index of samples[0 .. info.Ex_count-1] (info.Log_Rate the sampling interval).
    // The samples must stay in place while the index is used.
    void build(const DATA_INFO_TYPE &info, const SAMPLE_TYPE *samples);

    int count() const { return m_count; }
    int intervalMs() const { return m_intervalMs; }
    const SAMPLE_TYPE *samples() const { return m_samples; }
    // The series the recording carries (measureSeriesOf its header).
    const QList<MeasureSeries> &series() const { return m_series; }
    bool carries(MeasureSeries series) const;

    // State of sample i, 0 <= i < count().
    SampleState state(int i) const { return SampleState(m_state[size_t(i)]); }
    bool used(int i) const { return m_state[size_t(i)] == uint8_t(SampleState::Measured); }
    // Used samples in a span.
    int usedCount(SampleSpan span) const;
    // The first used sample at or after i (up to and including last), -1 when there is none;
    // and the last used sample at or before i (down to first).
    int firstUsed(int i, int last) const;
    int lastUsed(int i, int first) const;

    // True when the span lies inside the recording: 0 <= from <= to < count().
    bool contains(SampleSpan span) const;
    // Statistics of a series over a span inside the recording (empty stats otherwise, or for a
    // series the recording does not carry).
    SeriesStats stats(MeasureSeries series, SampleSpan span) const;
    // The same, computed sample by sample without the block summaries (the reference the
    // tests and the benchmark compare with).
    SeriesStats scanStats(MeasureSeries series, SampleSpan span) const;

    // Bytes the index holds (its own arrays, not the samples).
    size_t memoryBytes() const;

private:
    // The states of block b's samples and the sums of their times.
    void markBlock(int b);
    // Block b's summaries of the NIRS series, or of the motion channels.
    void summariseBlock(int b, bool motion) const;
    // The motion channels' summaries, made on the first statistics asked of one of them: the
    // Measure panel shows them only with their plot, and they would double the build at entry.
    void summariseMotion() const;
    // The first used sample of block b holding value in series, -1 when none does.
    int firstHolding(MeasureSeries series, int b, double value) const;

    struct Block // samples b*BLOCK .. b*BLOCK+BLOCK-1, sums over the used ones; j = i - b*BLOCK
    {
        int32_t n;
        int32_t sj;
        int32_t sjj;
    };
    struct SeriesBlock // values shifted by the series' reference
    {
        double sy, syy, sjy;
        double min, max; // unshifted values; meaningless when the block has no used sample
    };
    UnmeasuredScan *m_scan = nullptr; // while building: states from m_scanned on
    int m_scanned = 0;
    const SAMPLE_TYPE *m_samples = nullptr;
    int m_count = 0;
    int m_intervalMs = 0;
    QList<MeasureSeries> m_series;
    std::vector<uint8_t> m_state;
    std::vector<Block> m_blocks;
    mutable std::vector<SeriesBlock> m_seriesBlocks[MEASURE_SERIES_COUNT];
    mutable bool m_motionReady = false;
    double m_reference[MEASURE_SERIES_COUNT] = {};
};

// The index of slot s (0..3) over DataInfo[s] and SampleData[s], built on first use after the
// slot's measurement was entered (slotEntries) and kept until the next one.
const MeasureIndex &measureIndex(int s);
