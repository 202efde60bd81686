// A recording as the exports see it: one or two measurements of the store that share their
// sampling (the channels of one file), their event marks, and the runs of samples that were
// not measured (filled in by the reader, repeated in place of an unreadable line, or left
// blank by the sensor).
#pragma once

#include "store/store.h"
#include "store/unmeasured.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct ExportChannel
{
    const DATA_INFO_TYPE *info = nullptr;
    const SAMPLE_TYPE *samples = nullptr;
    // Every mark of the slot (beyond its event list too): sample indices, ascending, each once,
    // all below the sample count.
    QList<int32_t> events;
};

struct ExportRecording
{
    QList<ExportChannel> channels; // one or two, all with the same count and interval
    int count = 0;                 // samples per channel
    int intervalMs = 0;            // Log_Rate of the first channel
    QStringList sources;           // the files the channels were read from: never replaced
};

// The recording of one slot in use.
ExportRecording recordingOfSlot(int slot);
// The recording of slotList (one slot per channel); empty when they differ in sample count or
// interval.
ExportRecording recordingOfSlots(const QList<int> &slotList);

// The reason an export gives when memory ran out on the way (static text: giving it needs no
// memory).
QString exportOutOfMemory();

// Why a recording cannot be exported, or an empty string when it can: no samples, no
// sampling interval, or a sensor model whose sample lines the reader does not read (Vm732).
QString recordingProblem(const ExportRecording &recording);

// Time of sample i from the start, in seconds, from the sampling interval: the TIME column of
// a file counts whole seconds only.
inline double sampleSeconds(const ExportRecording &r, int i)
{
    return double(i) * r.intervalMs / 1000.0;
}

// The runs of samples of channel c that carry no measurement of their own (store/unmeasured.h).
QList<SampleRun> unmeasuredRuns(const ExportRecording &r, int c);

// The annotation text of a run kind ("BAD_" makes analysis tools leave the span out).
QString runLabel(SampleKind kind);

// The sensor's serial number: Log_Device from its 7th character on.
QString serialNumber(const DATA_INFO_TYPE &info);

// The series the exports write, in order, with their units as in the measurement file.
enum class Series { OXHb, DXHb, TOHb, StO2, AccX, AccY, AccZ, GyrX, GyrY, GyrZ, Batt };
struct SeriesInfo
{
    Series series;
    const char *label;
    const char *unit;
};
// The series a measurement carries: without the motion channels (the short form) only TOHb,
// StO2 and the battery.
QList<SeriesInfo> seriesOf(const DATA_INFO_TYPE &info);
// The value of a series in its unit (StO2 in percent).
inline double seriesValue(const SAMPLE_TYPE &s, Series series)
{
    switch (series) {
    case Series::OXHb:
        return s.Nirs[0];
    case Series::DXHb:
        return s.Nirs[1];
    case Series::TOHb:
        return s.Nirs[2];
    case Series::StO2:
        return double(s.Nirs[3]) * 100.0;
    case Series::AccX:
    case Series::AccY:
    case Series::AccZ:
        return s.Acc[int(series) - int(Series::AccX)];
    case Series::GyrX:
    case Series::GyrY:
    case Series::GyrZ:
        return s.Gyr[int(series) - int(Series::GyrX)];
    case Series::Batt:
        return s.Batt;
    }
    return 0;
}

// Reports progress as a fraction 0..1 of the work; may be empty.
using ExportProgress = std::function<void(double)>;
