// Lowest and highest value of every drawn series over aligned blocks of samples, in three
// levels, built when a measurement is entered and again whenever its averages change, so that
// a plot compressing hundreds of samples into a pixel column reads a few blocks instead.
#pragma once

#include "store/store.h"

// The drawn series, in the sample's own order: Nirs_Ave[0..3], Acc[0..2], Gyr[0..2].
inline constexpr int LEVEL_SERIES = 10;
inline constexpr int LEVEL_COUNT = 3;
// Level l holds blocks of 1 << LEVEL_SHIFTS[l] samples: 16, 256 and 4096.
inline constexpr int LEVEL_SHIFTS[LEVEL_COUNT] = {4, 8, 12};

// One block: per series (index as above) the lowest value, where not-a-number counts as
// -infinity, and the highest, where not-a-number is passed over (-infinity when every value
// is one).
struct LevelBlock
{
    float lowest[LEVEL_SERIES];
    float highest[LEVEL_SERIES];
};

// The levels of one slot: block b of level l covers samples [b << shift, (b + 1) << shift)
// of the slot; only whole blocks of the first count samples are there.
struct SampleLevels
{
    int count = 0;
    const LevelBlock *blocks[LEVEL_COUNT] = {};
};

// The levels of slot s (0..3) when they describe its samples as they stand: built since the
// slot's last entry (slotEntries), for its Ex_count, and not dropped since; nullptr otherwise.
const SampleLevels *sampleLevels(int slot);
// Builds the levels of slot from SampleData[slot][0 .. Ex_count - 1] (CalcAverageData does
// this after every averaging). Whoever changes a drawn value of an entered slot builds them
// again or drops them.
void BuildSampleLevels(int slot);
// Forgets the levels of slot (ResetStore does this for every slot).
void DropSampleLevels(int slot);
// Bytes a slot's levels take at most.
size_t sampleLevelBytes();
