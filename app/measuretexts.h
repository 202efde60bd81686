// Texts of the Measure panel and of its interval table (the clipboard copy and the CSV file):
// numbers in a series' unit, clock times with milliseconds, the reasons for an absent value.
// Pure functions of the measurements.
#pragma once

#include "measure/intervals.h"
#include "measure/kinetics.h"
#include "measure/measureindex.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

// Decimals a series' values are shown with: mM 4, % 2, G 3, deg/s 2.
int seriesDecimals(MeasureSeries series);
// A value in the series' unit (no unit text), with extra decimals beyond the series' own (the
// SD and the slope take one more); "" when absent. No group separators.
QString valueText(std::optional<double> v, MeasureSeries series, const QLocale &locale,
                  int extraDecimals = 0);
// Seconds with three decimals (a duration, T1/2, tau); "" when absent.
QString secondsText(std::optional<double> s, const QLocale &locale);
// The clock time of day of sample i with milliseconds, "hh:mm:ss.zzz" in the locale's time
// separator; "" for i < 0.
QString sampleTimeText(const DATA_INFO_TYPE &info, int i, const QLocale &locale);
// "OXHb [mM]".
QString seriesHeading(MeasureSeries series);

// One row of the event-interval table: the interval (1-based number), its statistics and
// kinetics of the chosen series.
struct IntervalRow
{
    int number = 0;
    SampleSpan span;
    SeriesStats stats;
    Kinetics kinetics;
    bool hasKinetics = false; // a NIRS series
};
QList<IntervalRow> intervalRows(int slot, MeasureSeries series, double baselineSeconds);

// The header of the interval table for a series, units included.
QStringList intervalHeader(MeasureSeries series);
// The fields of a row: numbers in locale (C for a file), times "YYYY-MM-DD hh:mm:ss.zzz",
// absent values empty.
QStringList intervalFields(const DATA_INFO_TYPE &info, MeasureSeries series, const IntervalRow &row,
                           const QLocale &locale);
// The whole table with its header, one line per row, fields joined by separator; a field that
// holds the separator, a quote or a line break is quoted (CSV rules). Lines end in "\r\n".
QString intervalTableText(const DATA_INFO_TYPE &info, MeasureSeries series,
                          const QList<IntervalRow> &rows, QChar separator, const QLocale &locale);
