// The series a measurement is measured on: the four NIRS series and the six motion channels,
// with their labels, units and the value of a sample in that unit.
#pragma once

#include "store/store.h"

#include <QList>

enum class MeasureSeries { OXHb, DXHb, TOHb, StO2, AccX, AccY, AccZ, GyrX, GyrY, GyrZ };

inline constexpr int MEASURE_SERIES_COUNT = 10;

// "OXHb" .. "GyrZ".
const char *seriesLabel(MeasureSeries series);
// "mM", "%", "G" or "deg/s".
const char *seriesUnit(MeasureSeries series);
// True for OXHb, DXHb, TOHb and StO2, the series with recovery kinetics.
bool isNirsSeries(MeasureSeries series);
// The series a measurement carries: every one with the motion channels (Rev2), otherwise (the
// short form) TOHb and StO2 only.
QList<MeasureSeries> measureSeriesOf(const DATA_INFO_TYPE &info);

// The value of a sample in the series' unit: mM, StO2 in percent (Nirs[3] x 100), G, deg/s.
inline double measureValue(const SAMPLE_TYPE &s, MeasureSeries series)
{
    switch (series) {
    case MeasureSeries::OXHb:
    case MeasureSeries::DXHb:
    case MeasureSeries::TOHb:
        return s.Nirs[int(series)];
    case MeasureSeries::StO2:
        return double(s.Nirs[3]) * 100.0;
    case MeasureSeries::AccX:
    case MeasureSeries::AccY:
    case MeasureSeries::AccZ:
        return s.Acc[int(series) - int(MeasureSeries::AccX)];
    case MeasureSeries::GyrX:
    case MeasureSeries::GyrY:
    case MeasureSeries::GyrZ:
        return s.Gyr[int(series) - int(MeasureSeries::GyrX)];
    }
    return 0;
}
