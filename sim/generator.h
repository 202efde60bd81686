// Synthetic measurement files: a deterministic model of a recording (slowly varying NIRS
// values, posture and movement in the motion channels, a draining battery, events and a few
// error flags), written in any of the three forms the reader accepts.
#pragma once

#include "common/datetime.h"

#include <QByteArray>
#include <QIODevice>
#include <cstdint>

enum class FileForm { Short, Standard, TwoChannel };

struct GenOptions
{
    int64_t samples = 1000; // sample positions of the recording (before gaps are cut out)
    FileForm form = FileForm::Standard;
    int rate = 100; // ms
    uint64_t seed = 1;
    DateTimeParts start{2024, 5, 1, 9, 30, 0, 0};
    QByteArray device = "Vm731-A00123";
    QByteArray device2 = "Vm731-B00456";
    double fat = 3.5;   // mm
    double fat2 = 4.0;  // mm
    int accRange = 4;   // G
    int gyrRange = 500; // deg/s
    int events = 3;
    int eventEvery = 0; // also a mark on sample positions K-1, 2K-1, ... (0: none)
    int errors = 2;
    int gaps = 0;     // places where whole seconds of lines are left out
    int badLines = 0; // lines replaced by unreadable ones (fewer than 7 cells)
    // Above 0: the NIRS series hold a desaturation and its recovery instead of the waves:
    // flat until the sample at a quarter of the recording (RECOVERY_DIP_AT), where each drops
    // (DXHb rises) by its depth at once and then regains it as exp(-(t - t_dip) / tau).
    double recoveryTau = 0; // s
    // 0..9 (OXHb, DXHb, TOHb, StO2, AccX .. GyrZ): that series holds one value throughout.
    int constantSeries = -1;
};

// The recovery's levels (written values: mM, StO2 in %), depths and noise amplitudes (a
// noise deviate lies within +-2 of these).
inline constexpr double RECOVERY_OXHB = 0.0100, RECOVERY_OXHB_DEPTH = 0.0800;
inline constexpr double RECOVERY_DXHB = -0.0050, RECOVERY_DXHB_RISE = 0.0200;
inline constexpr double RECOVERY_STO2 = 70.0, RECOVERY_STO2_DEPTH = 20.0;
inline constexpr double RECOVERY_NIRS_NOISE = 0.00002, RECOVERY_STO2_NOISE = 0.005;
// The sample of the dip: samples / 4.
inline constexpr int64_t recoveryDipAt(int64_t samples)
{
    return samples / 4;
}

// Writes the whole file to out; false when a write fails.
bool generateFile(const GenOptions &options, QIODevice &out);
// Writes the whole file as path: it appears complete or not at all (an old file stays as it
// was). False when any step fails or path is refused (see WholeFile); why then says so.
bool generateFile(const GenOptions &options, const QString &path, QString *why = nullptr);
