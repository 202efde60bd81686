// Number, time and table texts of the Measure panel.
#include "app/measuretexts.h"

#include "display/plotgeometry.h"

#include <cmath>

namespace {

// Returns a copy of the locale with group separators turned off, so 1234.5 comes out as "1234.500"
// rather than "1,234.500". A number then stays a single field and cannot be split by a comma
// separator.
QLocale plain(const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// Returns the field unchanged unless it holds the separator, a double quote, LF or CR. Otherwise
// inner quotes are doubled and the field is wrapped in quotes. For example, with ';' as separator,
// a"b becomes "a""b".
QString quoted(const QString &field, QChar separator)
{
    if (!field.contains(separator) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString q = field;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString clockOf(const DATA_INFO_TYPE &info, int i)
{
    // A negative index, such as the -1 of an absent minimum position, gives an empty field rather
    // than a time.
    return i >= 0 ? clockText(sampleClock(info, i)) : QString();
}

} // namespace

int seriesDecimals(MeasureSeries series)
{
    // StO2 is tested before isNirsSeries, so it keeps 2 decimals whatever that test says. The last
    // line depends on the declaration order of MeasureSeries: every enumerator before GyrX gets 3,
    // GyrX and later get 2, so reordering the enum changes the decimals.
    if (series == MeasureSeries::StO2)
        return 2;
    if (isNirsSeries(series))
        return 4;
    return int(series) < int(MeasureSeries::GyrX) ? 3 : 2;
}

QString valueText(std::optional<double> v, MeasureSeries series, const QLocale &locale,
                  int extraDecimals)
{
    if (!v)
        return QString();
    // Example: a 3-decimal series with extraDecimals 1 shows 4 decimals, so the cut-off is 0.5 *
    // 10^-4 = 0.00005, and -0.00004 is shown as 0.0000.
    const int decimals = seriesDecimals(series) + extraDecimals;
    // A value that rounds to zero shows no sign ("-0.000" would say it is below zero).
    const double shown = std::abs(*v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : *v;
    return plain(locale).toString(shown, 'f', decimals);
}

QString secondsText(std::optional<double> s, const QLocale &locale)
{
    return s ? plain(locale).toString(*s, 'f', 3) : QString();
}

QString sampleTimeText(const DATA_INFO_TYPE &info, int i, const QLocale &locale)
{
    if (i < 0)
        return QString();
    // The clock is built from its parts so that both the time separator and the decimal point
    // follow the locale. Every part is zero-padded (09:05:03.007), and the date is not shown.
    const DateTimeParts p = decodeDateTime(sampleClock(info, i));
    const QString sep = timeSeparator(locale);
    return QString::asprintf("%02d", p.hour) + sep + QString::asprintf("%02d", p.minute) + sep +
           QString::asprintf("%02d", p.second) + locale.decimalPoint() +
           QString::asprintf("%03d", p.msec);
}

QString seriesHeading(MeasureSeries series)
{
    return QStringLiteral("%1 [%2]").arg(QLatin1String(seriesLabel(series)),
                                         QLatin1String(seriesUnit(series)));
}

QList<IntervalRow> intervalRows(int slot, MeasureSeries series, double baselineSeconds)
{
    QList<IntervalRow> rows;
    const MeasureIndex &index = measureIndex(slot);
    if (!index.carries(series))
        return rows;
    const QList<SampleSpan> spans = eventIntervals(slot);
    rows.reserve(spans.size());
    for (int k = 0; k < spans.size(); ++k) {
        IntervalRow r;
        r.number = k + 1;
        r.span = spans[k];
        r.stats = index.stats(series, r.span);
        r.hasKinetics = isNirsSeries(series);
        if (r.hasKinetics)
            r.kinetics = recoveryKinetics(index, series, r.span, baselineSeconds);
        rows.append(r);
    }
    return rows;
}

QStringList intervalHeader(MeasureSeries series)
{
    const QString u = QLatin1String(seriesUnit(series));
    QStringList h{QStringLiteral("Interval"),
                  QStringLiteral("From sample"),
                  QStringLiteral("To sample"),
                  QStringLiteral("Start"),
                  QStringLiteral("End"),
                  QStringLiteral("Duration [s]"),
                  QStringLiteral("Used"),
                  QStringLiteral("Left out"),
                  QStringLiteral("Mean [%1]").arg(u),
                  QStringLiteral("SD [%1]").arg(u),
                  QStringLiteral("Min [%1]").arg(u),
                  QStringLiteral("Min at"),
                  QStringLiteral("Max [%1]").arg(u),
                  QStringLiteral("Max at"),
                  QStringLiteral("First [%1]").arg(u),
                  QStringLiteral("Last [%1]").arg(u),
                  QStringLiteral("Delta [%1]").arg(u),
                  QStringLiteral("Slope [%1/min]").arg(u)};
    // NIRS series add six columns to the 18 base ones. The order and count must match what
    // intervalFields appends, or the columns shift under the wrong headings.
    if (isNirsSeries(series))
        h << QStringLiteral("Extreme [%1]").arg(u) << QStringLiteral("Extreme at")
          << QStringLiteral("Baseline [%1]").arg(u) << QStringLiteral("T1/2 [s]")
          << QStringLiteral("Tau [s]") << QStringLiteral("R2");
    return h;
}

QStringList intervalFields(const DATA_INFO_TYPE &info, MeasureSeries series, const IntervalRow &row,
                           const QLocale &locale)
{
    // The SD and the per-minute slope take one decimal more than the series' other values.
    const QLocale l = plain(locale);
    const SeriesStats &s = row.stats;
    QStringList f{
        QString::number(row.number),   QString::number(row.span.from),
        QString::number(row.span.to),  clockOf(info, row.span.from),
        clockOf(info, row.span.to),    secondsText(spanSeconds(row.span, info.Log_Rate), l),
        QString::number(s.n),          QString::number(s.leftOut),
        valueText(s.mean, series, l),  valueText(s.sd, series, l, 1),
        valueText(s.min, series, l),   clockOf(info, s.minAt),
        valueText(s.max, series, l),   clockOf(info, s.maxAt),
        valueText(s.first, series, l), valueText(s.last, series, l),
        valueText(s.delta, series, l), valueText(s.slopePerMin, series, l, 1)};
    if (isNirsSeries(series)) {
        const Kinetics &k = row.kinetics;
        // extremeAt is read only when an extreme exists; otherwise -1 leaves the time field empty.
        // R2 always has 4 decimals, whatever the series.
        f << valueText(k.extreme, series, l) << clockOf(info, k.extreme ? k.extremeAt : -1)
          << valueText(k.baseline, series, l) << secondsText(k.tHalfS, l) << secondsText(k.tauS, l)
          << (k.r2 ? l.toString(*k.r2, 'f', 4) : QString());
    }
    return f;
}

QString intervalTableText(const DATA_INFO_TYPE &info, MeasureSeries series,
                          const QList<IntervalRow> &rows, QChar separator, const QLocale &locale)
{
    // Each field is quoted on its own, so the separator is decided per field, and every line, the
    // header included, ends in CRLF.
    auto line = [separator](const QStringList &fields) {
        QStringList q;
        q.reserve(fields.size());
        for (const QString &f : fields)
            q.append(quoted(f, separator));
        return q.join(separator) + QStringLiteral("\r\n");
    };
    QString text = line(intervalHeader(series));
    for (const IntervalRow &r : rows)
        text += line(intervalFields(info, series, r, locale));
    return text;
}
