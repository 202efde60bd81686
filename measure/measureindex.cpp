// The measurement index: sample states from the status word and the reader's fills, block
// summaries of every series, and the span statistics combined from them.
#include "measure/measureindex.h"

#include "common/simd.h"
#include "store/unmeasured.h"

#include <algorithm>
#include <cmath>

namespace {

// Samples ahead of the one being summarised whose memory is asked for: the build is one pass
// over the slot's 57 MB, and waits on memory more than it computes.
constexpr int PREFETCH_AHEAD = 16;

// Sums over the used samples of a span, times counted from the span's first sample and values
// shifted by the series' reference.
struct Sums
{
    int n = 0;
    double st = 0, stt = 0; // exact: integers below 2^53
    double sy = 0, syy = 0, sty = 0;
    double min = 0, max = 0;
    // Where the extremes were first met: a sample, or a block (-2 - block), -1 before any.
    int minAt = -1, maxAt = -1;

    // Ranges are fed in ascending sample order and only a strict improvement replaces an extreme,
    // so the earliest holder wins; the -1 test accepts the first range whatever its values.
    void addExtremes(double lo, double hi, int at)
    {
        if (minAt == -1 || lo < min) {
            min = lo;
            minAt = at;
        }
        if (maxAt == -1 || hi > max) {
            max = hi;
            maxAt = at;
        }
    }
};

// The state of a sample from what the reader's fills tell and from its status word.
SampleState stateOf(SampleKind kind, uint16_t status)
{
    switch (kind) {
    case SampleKind::Filled:
        return SampleState::FilledIn;
    case SampleKind::Repeated:
        return SampleState::Repeated;
    case SampleKind::Blank:
        return SampleState::Blank;
    case SampleKind::Measured:
        break;
    }
    // Used only when the fills report Measured: a zero status word means measured, the repeated
    // bit is tested before the blank bit so a word carrying both reads as repeated, and any other
    // nonzero word is a device error.
    return status == 0                  ? SampleState::Measured
           : (status & STATUS_REPEATED) ? SampleState::Repeated
           : (status & STATUS_BLANK)    ? SampleState::Blank
                                        : SampleState::DeviceError;
}

} // namespace

QString sampleStateText(SampleState state)
{
    switch (state) {
    case SampleState::Measured:
        return QStringLiteral("measured");
    case SampleState::FilledIn:
        return QStringLiteral("filled in");
    case SampleState::Repeated:
        return QStringLiteral("repeated");
    case SampleState::Blank:
        return QStringLiteral("blank");
    case SampleState::DeviceError:
        return QStringLiteral("device error");
    }
    return {};
}

void MeasureIndex::build(const DATA_INFO_TYPE &info, const SAMPLE_TYPE *samples)
{
    // The index keeps only a pointer to the samples, so it is valid only while that array stays as
    // it is.
    m_samples = samples;
    m_count = samples ? std::clamp(info.Ex_count, 0, SAMPLE_MAX) : 0;
    m_intervalMs = info.Log_Rate;
    m_series = measureSeriesOf(info);

    m_state.assign(size_t(m_count), uint8_t(SampleState::Measured));
    UnmeasuredScan scan(samples, info.Log_Rate);
    // The reference of a series is its first used value: a constant series then sums zeros.
    int firstAt = -1;
    // States are set only up to the first used sample, because its value becomes every series'
    // reference; markBlock sets the remaining states from m_scanned onwards.
    for (int i = 0; i < m_count && firstAt < 0; ++i) {
        m_state[size_t(i)] = uint8_t(stateOf(scan.kind(i), samples[i].Status));
        if (used(i))
            firstAt = i;
    }
    // The count of samples whose state is already set: all of them when none is used, otherwise
    // the first used one and those before it.
    m_scanned = firstAt < 0 ? m_count : firstAt + 1;
    // m_scan points at the local scan only for the duration of the block loop and is reset
    // afterwards, so markBlock, which reads it, may run only inside build.
    m_scan = &scan;
    for (MeasureSeries series : m_series)
        m_reference[int(series)] = firstAt < 0 ? 0.0 : measureValue(samples[firstAt], series);

    // Ceiling division: a count of 2 × BLOCK + 1 gives 3 blocks, the last one holding a single
    // sample.
    const int blockCount = (m_count + BLOCK - 1) / BLOCK;
    m_blocks.assign(size_t(blockCount), Block{0, 0, 0});
    for (auto &v : m_seriesBlocks)
        v.clear();
    for (MeasureSeries series : m_series) {
        if (isNirsSeries(series))
            m_seriesBlocks[int(series)].assign(size_t(blockCount), SeriesBlock{0, 0, 0, 0, 0});
    }
    // Motion summaries are left out of the build and made on first use by stats; a recording
    // without AccX counts as having them ready.
    m_motionReady = !m_series.contains(MeasureSeries::AccX);
    for (int b = 0; b < blockCount; ++b) {
        // markBlock must run before summariseBlock, because the block's states are first set there
        // and summariseBlock reads them through used().
        markBlock(b);
        summariseBlock(b, false);
    }
    m_scan = nullptr;
}

void MeasureIndex::summariseMotion() const
{
    // Called from the const stats, so everything it writes has to be mutable; it relies on
    // m_blocks and the states that build left behind.
    const int blockCount = int(m_blocks.size());
    for (int k = int(MeasureSeries::AccX); k < MEASURE_SERIES_COUNT; ++k)
        m_seriesBlocks[k].assign(size_t(blockCount), SeriesBlock{0, 0, 0, 0, 0});
    for (int b = 0; b < blockCount; ++b)
        summariseBlock(b, true);
    m_motionReady = true;
}

void MeasureIndex::markBlock(int b)
{
    const int first = b * BLOCK;
    const int length = std::min(m_count, first + BLOCK) - first;
    Block &block = m_blocks[size_t(b)];
    for (int j = 0; j < length; ++j) {
        const int i = first + j;
        if (i + PREFETCH_AHEAD < m_count)
            simd::prefetch(&m_samples[i + PREFETCH_AHEAD]);
        if (i >= m_scanned)
            m_state[size_t(i)] = uint8_t(stateOf(m_scan->kind(i), m_samples[i].Status));
        const bool u = used(i);
        block.n += u;
        // Positions are counted within the block, from 0 to BLOCK-1, so stats can shift them to
        // any span's times without revisiting the samples.
        block.sj += u ? j : 0;
        block.sjj += u ? j * j : 0;
    }
}

void MeasureIndex::summariseBlock(int b, bool motion) const
{
    // Series numbered below AccX are summarised during build; AccX and the series above it are
    // summarised only in the motion pass.
    const int lowest = motion ? int(MeasureSeries::AccX) : 0;
    const int highest = motion ? MEASURE_SERIES_COUNT : int(MeasureSeries::AccX);
    // The block's used values series by series: shifted by the reference (0 where unused) for
    // the sums, and as they are (NaN where unused, which no comparison picks) for the extremes,
    // so that both run as plain loops in two-value vectors.
    alignas(64) double shifted[MEASURE_SERIES_COUNT][BLOCK];
    alignas(64) double plain[MEASURE_SERIES_COUNT][BLOCK];
    const int first = b * BLOCK;
    const int length = std::min(m_count, first + BLOCK) - first;
    // The loop fills all BLOCK positions even past the recording's end, padding with 0 and NaN so
    // the lane loops below have no remainder.
    for (int j = 0; j < BLOCK; ++j) {
        const bool u = j < length && used(first + j);
        const SAMPLE_TYPE *s = u ? &m_samples[first + j] : nullptr;
        if (motion && first + j + PREFETCH_AHEAD < m_count)
            simd::prefetch(&m_samples[first + j + PREFETCH_AHEAD]);
        for (int k = lowest; k < highest; ++k) {
            const double v = u ? measureValue(*s, MeasureSeries(k)) : NAN;
            shifted[k][j] = u ? v - m_reference[k] : 0.0;
            plain[k][j] = v;
        }
    }
    for (MeasureSeries series : m_series) {
        if (int(series) < lowest || int(series) >= highest)
            continue;
        const double *y = shifted[int(series)];
        const double *v = plain[int(series)];
        double sy[4] = {}, syy[4] = {}, sjy[4] = {};
        // NaN padding never wins a comparison, so unused positions leave the extremes unchanged; a
        // block with no used sample keeps ±HUGE_VAL, and stats skips such blocks.
        double lo[4] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
        double hi[4] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        // Four independent lanes let the sums vectorise; the stepping assumes BLOCK is a multiple
        // of 4.
        for (int j = 0; j < BLOCK; j += 4) {
            for (int l = 0; l < 4; ++l) {
                sy[l] += y[j + l];
                syy[l] += y[j + l] * y[j + l];
                sjy[l] += (j + l) * y[j + l];
                lo[l] = v[j + l] < lo[l] ? v[j + l] : lo[l];
                hi[l] = v[j + l] > hi[l] ? v[j + l] : hi[l];
            }
        }
        SeriesBlock &out = m_seriesBlocks[int(series)][size_t(b)];
        out.sy = (sy[0] + sy[1]) + (sy[2] + sy[3]);
        out.syy = (syy[0] + syy[1]) + (syy[2] + syy[3]);
        out.sjy = (sjy[0] + sjy[1]) + (sjy[2] + sjy[3]);
        out.min = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
        out.max = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
    }
}

bool MeasureIndex::carries(MeasureSeries series) const
{
    return m_series.contains(series);
}

bool MeasureIndex::contains(SampleSpan span) const
{
    return span.from >= 0 && span.from <= span.to && span.to < m_count;
}

int MeasureIndex::usedCount(SampleSpan span) const
{
    if (!contains(span))
        return 0;
    int n = 0;
    int i = span.from;
    while (i <= span.to) {
        // A block's stored count replaces the per-sample test only when the block starts at i and
        // ends inside the span.
        if (i % BLOCK == 0 && i + BLOCK - 1 <= span.to) {
            n += m_blocks[size_t(i / BLOCK)].n;
            i += BLOCK;
        } else {
            n += used(i) ? 1 : 0;
            ++i;
        }
    }
    return n;
}

int MeasureIndex::firstUsed(int i, int last) const
{
    i = std::max(i, 0);
    last = std::min(last, m_count - 1);
    while (i <= last) {
        // Empty blocks are skipped only when i sits on a block's first sample; otherwise the walk
        // goes sample by sample until it reaches a block boundary.
        if (i % BLOCK == 0 && m_blocks[size_t(i / BLOCK)].n == 0) {
            i += BLOCK;
            continue;
        }
        if (used(i))
            return i;
        ++i;
    }
    return -1;
}

int MeasureIndex::lastUsed(int i, int first) const
{
    i = std::min(i, m_count - 1);
    first = std::max(first, 0);
    while (i >= first) {
        // The backward mirror of firstUsed: an empty block is skipped only when i sits on its last
        // sample.
        if (i % BLOCK == BLOCK - 1 && m_blocks[size_t(i / BLOCK)].n == 0) {
            i -= BLOCK;
            continue;
        }
        if (used(i))
            return i;
        --i;
    }
    return -1;
}

namespace {

// The statistics from the sums of a span (values shifted by ref).
SeriesStats finish(const Sums &s, double ref, int spanCount, int intervalMs)
{
    SeriesStats out;
    out.n = s.n;
    out.leftOut = spanCount - s.n;
    if (s.n == 0)
        return out;
    const double n = s.n;
    // The reference is added back here; summing values shifted by it keeps syy - sy²/n from
    // cancelling when values are large but vary little.
    out.mean = ref + s.sy / n;
    out.min = s.min;
    out.minAt = s.minAt;
    out.max = s.max;
    out.maxAt = s.maxAt;
    if (s.n < 2)
        return out;
    // Clamped at zero because rounding can make the difference slightly negative for a
    // near-constant series.
    const double ss = std::max(0.0, s.syy - s.sy * s.sy / n);
    out.sd = std::sqrt(ss / (n - 1));
    const double sxx = s.stt - s.st * s.st / n; // > 0: two distinct sample times
    const double sxy = s.sty - s.st * s.sy / n;
    // The slope per sample times samples per minute: a 500 ms interval gives a factor of 120.
    out.slopePerMin = sxy / sxx * (60000.0 / intervalMs);
    return out;
}

} // namespace

SeriesStats MeasureIndex::stats(MeasureSeries series, SampleSpan span) const
{
    if (!contains(span) || !carries(series))
        return {};
    const double ref = m_reference[int(series)];
    // Motion block summaries are built on the first request for a motion series.
    if (!isNirsSeries(series) && !m_motionReady)
        summariseMotion();
    const std::vector<SeriesBlock> &blocks = m_seriesBlocks[int(series)];
    Sums s;
    auto addSample = [&](int i) {
        if (!used(i))
            return;
        const double v = measureValue(m_samples[i], series);
        const double y = v - ref;
        const double t = i - span.from;
        ++s.n;
        s.st += t;
        s.stt += t * t;
        s.sy += y;
        s.syy += y * y;
        s.sty += t * y;
        s.addExtremes(v, v, i);
    };
    int i = span.from;
    // The samples before the first block boundary are added one by one.
    while (i <= span.to && i % BLOCK != 0)
        addSample(i++);
    // Whole blocks: t = j + o, o the block's first sample counted from the span's.
    for (; i + BLOCK - 1 <= span.to; i += BLOCK) {
        const Block &b = m_blocks[size_t(i / BLOCK)];
        if (b.n == 0)
            continue;
        const SeriesBlock &sb = blocks[size_t(i / BLOCK)];
        const double o = i - span.from;
        s.n += b.n;
        s.st += b.sj + o * b.n;
        // The expansion of the sum of (j + o)² over the block's used samples, so the block's
        // j-sums serve every span offset o.
        s.stt += b.sjj + 2.0 * o * b.sj + o * o * b.n;
        s.sy += sb.sy;
        s.syy += sb.syy;
        s.sty += sb.sjy + o * sb.sy;
        // The block is recorded in encoded form rather than as a sample; the exact sample is found
        // only if that block ends up holding the extreme.
        s.addExtremes(sb.min, sb.max, -2 - i / BLOCK);
    }
    for (; i <= span.to; ++i)
        addSample(i);

    SeriesStats out = finish(s, ref, span.count(), m_intervalMs);
    // The extreme came from a whole block, so that block is rescanned for its first used sample
    // with the same value.
    if (out.minAt < -1)
        out.minAt = firstHolding(series, -2 - out.minAt, s.min);
    if (out.maxAt < -1)
        out.maxAt = firstHolding(series, -2 - out.maxAt, s.max);
    out.firstAt = firstUsed(span.from, span.to);
    out.lastAt = lastUsed(span.to, span.from);
    if (out.firstAt >= 0) {
        out.first = measureValue(m_samples[out.firstAt], series);
        out.last = measureValue(m_samples[out.lastAt], series);
        if (s.n >= 2)
            out.delta = *out.last - *out.first;
    }
    return out;
}

int MeasureIndex::firstHolding(MeasureSeries series, int b, double value) const
{
    // Exact equality holds because the block's min and max were taken from the same measureValue
    // results for these samples.
    const int end = std::min(m_count, (b + 1) * BLOCK);
    for (int i = b * BLOCK; i < end; ++i) {
        if (used(i) && measureValue(m_samples[i], series) == value)
            return i;
    }
    return -1;
}

// Computes the same statistics directly, without block summaries, in two passes: the first finds
// the means, the second the deviations about them.
SeriesStats MeasureIndex::scanStats(MeasureSeries series, SampleSpan span) const
{
    SeriesStats out;
    if (!contains(span) || !carries(series))
        return out;
    double sum = 0, tsum = 0;
    for (int i = span.from; i <= span.to; ++i) {
        if (!used(i))
            continue;
        const double v = measureValue(m_samples[i], series);
        if (out.n == 0) {
            out.first = v;
            out.firstAt = i;
            out.min = out.max = v;
            out.minAt = out.maxAt = i;
        }
        if (v < *out.min) {
            out.min = v;
            out.minAt = i;
        }
        if (v > *out.max) {
            out.max = v;
            out.maxAt = i;
        }
        out.last = v;
        out.lastAt = i;
        ++out.n;
        sum += v;
        tsum += i - span.from;
    }
    out.leftOut = span.count() - out.n;
    if (out.n == 0)
        return out;
    const double mean = sum / out.n;
    const double tmean = tsum / out.n;
    out.mean = mean;
    if (out.n < 2)
        return out;
    double syy = 0, stt = 0, sty = 0;
    for (int i = span.from; i <= span.to; ++i) {
        if (!used(i))
            continue;
        const double dy = measureValue(m_samples[i], series) - mean;
        const double dt = (i - span.from) - tmean;
        syy += dy * dy;
        stt += dt * dt;
        sty += dt * dy;
    }
    out.sd = std::sqrt(syy / (out.n - 1));
    out.slopePerMin = sty / stt * (60000.0 / m_intervalMs);
    out.delta = *out.last - *out.first;
    return out;
}

size_t MeasureIndex::memoryBytes() const
{
    // Counts only the index's own vectors; the samples it points to are not included.
    size_t bytes = m_state.capacity() * sizeof(uint8_t) + m_blocks.capacity() * sizeof(Block);
    for (const auto &v : m_seriesBlocks)
        bytes += v.capacity() * sizeof(SeriesBlock);
    return bytes;
}

const MeasureIndex &measureIndex(int s)
{
    // One cached index per slot, rebuilt whenever slotEntries of that slot differs from the value
    // recorded at the last build; a rebuild reuses the same object, so earlier references see the
    // new contents.
    static MeasureIndex indexes[SLOT_COUNT];
    static uint32_t builtFor[SLOT_COUNT] = {};
    static bool built[SLOT_COUNT] = {};
    static const MeasureIndex none;
    // An out-of-range slot gets an index that was never built, holding no samples.
    if (s < 0 || s >= SLOT_COUNT)
        return none;
    if (!built[s] || builtFor[s] != slotEntries(s)) {
        indexes[s].build(DataInfo[s], SampleData[s]);
        builtFor[s] = slotEntries(s);
        built[s] = true;
    }
    return indexes[s];
}
