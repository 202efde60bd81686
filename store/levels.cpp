// Block levels of the drawn series: the first level from the samples, each further one from
// sixteen blocks of the level below. Four floats are handled at once, as three groups that
// start at series 0, 4 and 6 (the last two overlap by two series, which get the same value
// from either).
#include "store/levels.h"

#include "common/simd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace {

using simd::FloatLanes;
using simd::MaskLanes;

constexpr size_t SERIES_OFFSET = offsetof(SAMPLE_TYPE, Nirs_Ave);
static_assert(offsetof(SAMPLE_TYPE, Acc) == SERIES_OFFSET + 4 * sizeof(float));
static_assert(offsetof(SAMPLE_TYPE, Gyr) == SERIES_OFFSET + 7 * sizeof(float));
static_assert(SERIES_OFFSET + LEVEL_SERIES * sizeof(float) <= sizeof(SAMPLE_TYPE));

constexpr int GROUPS = 3;
constexpr int GROUP_START[GROUPS] = {0, 4, 6};
static_assert(GROUP_START[GROUPS - 1] + 4 == LEVEL_SERIES);

constexpr int blocksOf(int level)
{
    return SAMPLE_MAX >> LEVEL_SHIFTS[level];
}

static_assert(LEVEL_COUNT == 3);
static_assert(LEVEL_SHIFTS[1] - LEVEL_SHIFTS[0] == 4 && LEVEL_SHIFTS[2] - LEVEL_SHIFTS[1] == 4);
constexpr int FANOUT = 16;

// A slot's blocks are taken from the heap at its first build, for a full slot, and kept for
// the run: a slot never entered costs nothing, and memory running out leaves the slot without
// levels (its plots then read every sample) instead of failing the entry.
struct SlotLevels
{
    bool built = false;
    uint32_t entries = 0; // slotEntries at the build
    SampleLevels levels;
    std::unique_ptr<LevelBlock[]> storage[LEVEL_COUNT];

    bool allocate()
    {
        for (int l = 0; l < LEVEL_COUNT; ++l) {
            if (!storage[l])
                storage[l].reset(new (std::nothrow) LevelBlock[size_t(blocksOf(l))]);
            if (!storage[l])
                return false;
        }
        return true;
    }
};

SlotLevels slotLevels[SLOT_COUNT];

FloatLanes loadLanes(const void *p)
{
    FloatLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storeGroups(float *out, const FloatLanes *groups)
{
    for (int g = 0; g < GROUPS; ++g)
        std::memcpy(out + GROUP_START[g], &groups[g], sizeof(FloatLanes));
}

// Block b of the first level from its samples.
void buildBase(const SAMPLE_TYPE *samples, int b, LevelBlock &out)
{
    const FloatLanes down = simd::splat(-INFINITY);
    FloatLanes low[GROUPS], high[GROUPS];
    MaskLanes nan[GROUPS];
    for (int g = 0; g < GROUPS; ++g) {
        low[g] = simd::splat(INFINITY);
        high[g] = down;
        nan[g] = MaskLanes{};
    }
    const auto *bytes = static_cast<const unsigned char *>(static_cast<const void *>(samples));
    const int first = b << LEVEL_SHIFTS[0];
    for (int i = first; i < first + (1 << LEVEL_SHIFTS[0]); ++i) {
        const unsigned char *series = bytes + size_t(i) * sizeof(SAMPLE_TYPE) + SERIES_OFFSET;
        for (int g = 0; g < GROUPS; ++g) {
            const FloatLanes v = loadLanes(series + GROUP_START[g] * sizeof(float));
            // A comparison with not-a-number is false: the running values stay.
            low[g] = simd::lessOr(v, low[g]);
            high[g] = simd::greaterOr(v, high[g]);
            nan[g] |= simd::isNan(v);
        }
    }
    for (int g = 0; g < GROUPS; ++g)
        low[g] = simd::select(nan[g], down, low[g]);
    storeGroups(out.lowest, low);
    storeGroups(out.highest, high);
}

// A block of a further level from its FANOUT blocks below, in order.
void buildUpper(const LevelBlock *below, LevelBlock &out)
{
    FloatLanes low[GROUPS], high[GROUPS];
    for (int g = 0; g < GROUPS; ++g) {
        low[g] = simd::splat(INFINITY);
        high[g] = simd::splat(-INFINITY);
    }
    for (int k = 0; k < FANOUT; ++k) {
        for (int g = 0; g < GROUPS; ++g) {
            low[g] = simd::lessOr(loadLanes(below[k].lowest + GROUP_START[g]), low[g]);
            high[g] = simd::greaterOr(loadLanes(below[k].highest + GROUP_START[g]), high[g]);
        }
    }
    storeGroups(out.lowest, low);
    storeGroups(out.highest, high);
}

} // namespace

void BuildSampleLevels(int slot)
{
    if (slot < 0 || slot >= SLOT_COUNT)
        return;
    SlotLevels &s = slotLevels[slot];
    s.built = false;
    if (!s.allocate())
        return;
    const int count = std::clamp(DataInfo[slot].Ex_count, 0, SAMPLE_MAX);
    const SAMPLE_TYPE *samples = SampleData[slot];
    LevelBlock *base = s.storage[0].get();
    for (int b = 0; b < count >> LEVEL_SHIFTS[0]; ++b)
        buildBase(samples, b, base[b]);
    for (int l = 1; l < LEVEL_COUNT; ++l) {
        const LevelBlock *below = s.storage[l - 1].get();
        LevelBlock *out = s.storage[l].get();
        for (int b = 0; b < count >> LEVEL_SHIFTS[l]; ++b)
            buildUpper(below + b * FANOUT, out[b]);
    }
    s.levels.count = count;
    for (int l = 0; l < LEVEL_COUNT; ++l)
        s.levels.blocks[l] = s.storage[l].get();
    s.entries = slotEntries(slot);
    s.built = true;
}

void DropSampleLevels(int slot)
{
    if (slot >= 0 && slot < SLOT_COUNT)
        slotLevels[slot].built = false;
}

const SampleLevels *sampleLevels(int slot)
{
    if (slot < 0 || slot >= SLOT_COUNT)
        return nullptr;
    const SlotLevels &s = slotLevels[slot];
    const DATA_INFO_TYPE &info = DataInfo[slot];
    if (!s.built || !info.Enable || s.entries != slotEntries(slot) ||
        s.levels.count != std::clamp(info.Ex_count, 0, SAMPLE_MAX))
        return nullptr;
    return &s.levels;
}

size_t sampleLevelBytes()
{
    size_t blocks = 0;
    for (int l = 0; l < LEVEL_COUNT; ++l)
        blocks += size_t(blocksOf(l));
    return blocks * sizeof(LevelBlock);
}
