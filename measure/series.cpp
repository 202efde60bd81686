// Labels, units and the series of a measurement.
#include "measure/series.h"

// Gives each series its label and unit, and the series a recording's header carries. The enum
// lists the four NIRS series first and the accelerometer before the gyroscope, so order
// comparisons split NIRS from motion and G from deg/s.
const char *seriesLabel(MeasureSeries series)
{
    static const char *const labels[MEASURE_SERIES_COUNT] = {
        "OXHb", "DXHb", "TOHb", "StO2", "AccX", "AccY", "AccZ", "GyrX", "GyrY", "GyrZ"};
    return labels[int(series)];
}

const char *seriesUnit(MeasureSeries series)
{
    if (series == MeasureSeries::StO2)
        return "%";
    if (isNirsSeries(series))
        return "mM";
    return int(series) < int(MeasureSeries::GyrX) ? "G" : "deg/s";
}

bool isNirsSeries(MeasureSeries series)
{
    return int(series) <= int(MeasureSeries::StO2);
}

QList<MeasureSeries> measureSeriesOf(const DATA_INFO_TYPE &info)
{
    if (!info.Rev2)
        return {MeasureSeries::TOHb, MeasureSeries::StO2};
    QList<MeasureSeries> all;
    for (int i = 0; i < MEASURE_SERIES_COUNT; ++i)
        all.append(MeasureSeries(i));
    return all;
}
