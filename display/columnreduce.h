// Column reduction of dense series: when several consecutive samples share one pixel column,
// only the first, the lowest, the highest and the last of them change what a line through all
// of them draws. Works in value space: nothing is mapped, and four series are reduced at once.
#pragma once

#include "common/simd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Four floats handled by one instruction where the compiler allows it, and the masks their
// comparisons give.
using simd::FloatLanes;
using simd::MaskLanes;

// Not-a-number counts as the lowest value, as the plot draws it at the bottom edge.
inline float reductionKey(float v)
{
    return std::isnan(v) ? -INFINITY : v;
}

// What one pixel column of G groups of four series draws: the values of its first and last
// sample, and the lowest and highest key (see reductionKey) of every lane.
template <int G> struct ColumnValues
{
    FloatLanes first[G];
    FloatLanes lowest[G];
    FloatLanes highest[G];
    FloatLanes last[G];
};

// For count samples in columns of samplesPerPixel (the last column may be shorter), the
// values of each column in one pass over the samples: load(i, lanes) puts the G groups of
// sample i into lanes[0..G-1]. out receives one entry per column.
template <int G, class Load>
void reduceColumns(int count, int samplesPerPixel, Load load, std::vector<ColumnValues<G>> &out)
{
    const int spp = std::max(samplesPerPixel, 1);
    out.clear();
    out.reserve(size_t(count / spp + 1));
    const FloatLanes up = simd::splat(INFINITY);
    const FloatLanes down = simd::splat(-INFINITY);
    for (int lo = 0; lo < count; lo += spp) {
        const int hi = std::min(count, lo + spp);
        ColumnValues<G> &r = out.emplace_back();
        FloatLanes v[G];
        load(lo, v);
        FloatLanes low[G], high[G];
        MaskLanes nan[G];
        for (int g = 0; g < G; ++g) {
            r.first[g] = v[g];
            low[g] = up;
            high[g] = down;
            nan[g] = MaskLanes{};
        }
        for (int i = lo; i < hi; ++i) {
            load(i, v);
            for (int g = 0; g < G; ++g) {
                // A comparison with not-a-number is false, so these keep the running value;
                // the column's not-a-numbers are noted apart and make its lowest -infinity.
                low[g] = simd::lessOr(v[g], low[g]);
                high[g] = simd::greaterOr(v[g], high[g]);
                nan[g] |= simd::isNan(v[g]);
            }
        }
        for (int g = 0; g < G; ++g) {
            r.lowest[g] = simd::select(nan[g], down, low[g]);
            r.highest[g] = high[g];
            r.last[g] = v[g];
        }
    }
}

// The same per-column values where the lowest and highest keys of aligned blocks of samples
// are known beforehand: each column reads its first and last sample, the samples at its ends
// that no block covers, and as few whole blocks as cover the rest. Sample i of the reduced ones
// is sample origin + i of the recording; level l (0..levels-1, coarsest last) holds blocks of
// 1 << shifts[l] samples, block b covering the recording's samples [b << shifts[l],
// (b + 1) << shifts[l]); loadBlock(l, b, lowest, highest) puts its G groups' lowest and
// highest keys into lowest[0..G-1] and highest[0..G-1]. The values equal reduceColumns's bit
// for bit: minimum and maximum are taken through the same comparisons, left to right.
template <int G, class Load, class LoadBlock>
void reduceColumnsByBlocks(int count, int samplesPerPixel, int origin, const int *shifts,
                           int levels, Load load, LoadBlock loadBlock,
                           std::vector<ColumnValues<G>> &out)
{
    const int spp = std::max(samplesPerPixel, 1);
    const int base = 1 << shifts[0];
    out.clear();
    out.reserve(size_t(count / spp + 1));
    const FloatLanes up = simd::splat(INFINITY);
    const FloatLanes down = simd::splat(-INFINITY);
    FloatLanes v[G], low[G], high[G];
    // Samples [from, to) of the recording into low and high.
    auto scan = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            load(i - origin, v);
            for (int g = 0; g < G; ++g) {
                low[g] = simd::lessOr(simd::select(simd::isNan(v[g]), down, v[g]), low[g]);
                high[g] = simd::greaterOr(v[g], high[g]);
            }
        }
    };
    for (int lo = 0; lo < count; lo += spp) {
        const int hi = std::min(count, lo + spp);
        ColumnValues<G> &r = out.emplace_back();
        for (int g = 0; g < G; ++g) {
            low[g] = up;
            high[g] = down;
        }
        const int start = origin + lo, end = origin + hi;
        // The whole blocks of the first level inside the column: [blocksFrom, blocksTo).
        const int blocksFrom = (start + base - 1) & ~(base - 1);
        const int blocksTo = end & ~(base - 1);
        if (blocksFrom >= blocksTo) {
            scan(start, end);
        } else {
            scan(start, blocksFrom);
            for (int i = blocksFrom; i < blocksTo;) {
                // The coarsest block that starts here and ends within the column.
                int l = levels - 1;
                while (l > 0 &&
                       ((i & ((1 << shifts[l]) - 1)) != 0 || blocksTo - i < (1 << shifts[l])))
                    --l;
                FloatLanes blockLow[G], blockHigh[G];
                loadBlock(l, i >> shifts[l], blockLow, blockHigh);
                for (int g = 0; g < G; ++g) {
                    low[g] = simd::lessOr(blockLow[g], low[g]);
                    high[g] = simd::greaterOr(blockHigh[g], high[g]);
                }
                i += 1 << shifts[l];
            }
            scan(blocksTo, end);
        }
        load(lo, v);
        for (int g = 0; g < G; ++g)
            r.first[g] = v[g];
        load(hi - 1, v);
        for (int g = 0; g < G; ++g) {
            r.lowest[g] = low[g];
            r.highest[g] = high[g];
            r.last[g] = v[g];
        }
    }
}
