// Geometry, scales, mappings and label texts of the trend plot.
#include "display/plotgeometry.h"

#include <algorithm>

namespace {

// Three LABEL_BAND rows of 16: one above the Hb plot, one between the plots and one below the
// sensor plot, so the plots share height - 48.
constexpr int SENSOR_BANDS = 48; // label bands above, between and below the two plots
// Two LABEL_BAND rows, above and below the Hb plot when it is the only plot.
constexpr int HB_ONLY_BANDS = 32;
constexpr double STO2_STEP = 0.25; // StO2 per grid index
constexpr double HB_STEP = 0.1;    // mM per grid index at "x1"
constexpr double HB_SPAN = 0.4;    // mM shown at "x1"
constexpr int64_t MS_PER_SECOND = 1000;
constexpr int64_t SECONDS_PER_HOUR = 3600;
constexpr int64_t SECONDS_PER_MINUTE = 60;

// Hours are not wrapped, so 3725 seconds gives "1:02:05" and 90000 gives "25:00:00".
QString hmsText(int64_t seconds, const QLocale &locale)
{
    const QString sep = timeSeparator(locale);
    const int64_t rest = seconds % SECONDS_PER_HOUR;
    return QString::number(seconds / SECONDS_PER_HOUR) + sep +
           QStringLiteral("%1").arg(rest / SECONDS_PER_MINUTE, 2, 10, QLatin1Char('0')) + sep +
           QStringLiteral("%1").arg(rest % SECONDS_PER_MINUTE, 2, 10, QLatin1Char('0'));
}

// printf-style fixed-point text with the locale's decimal separator; a value that rounds to
// zero is shown without a minus sign.
QString fixedText(double value, int width, int decimals, const QLocale &locale)
{
    // With 1 decimal, anything under 0.05 in size, such as -0.04, is printed as "0.0" and not as
    // "-0.0".
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    // The width pads with spaces on the left, and the '.' of the "%f" text is then swapped for the
    // locale's separator.
    QString text = QString::asprintf("%*.*f", width, decimals, value);
    return text.replace(QLatin1Char('.'), locale.decimalPoint());
}

} // namespace

// For height 400 and text height 12: a = 352 and sensorHeight = 117; 117 / 4 = 29 >= 12, so
// HbHeight 235, HbBottom 251, SensorTop 267 and SensorBottom 384, which leaves 16 rows below.
PlotGeometry plotGeometry(int width, int height, int textHeight, bool sensorWanted)
{
    PlotGeometry g;
    // PlotRight comes to width - 20, leaving a 20-pixel margin on each side.
    g.PlotWidth = width - PLOT_MARGIN;
    g.PlotRight = g.PlotLeft + g.PlotWidth;
    if (sensorWanted) {
        const int a = height - SENSOR_BANDS;
        const int sensorHeight = a / 3;
        if (sensorHeight / 4 >= textHeight) {
            g.sensorShown = true;
            g.SensorHeight = sensorHeight;
            g.HbHeight = a - sensorHeight;
            g.HbBottom = g.HbTop + g.HbHeight;
            g.SensorTop = g.HbBottom + LABEL_BAND;
            g.SensorBottom = g.SensorTop + g.SensorHeight;
            return g;
        }
    }
    g.HbHeight = height - HB_ONLY_BANDS;
    g.HbBottom = height - LABEL_BAND;
    return g;
}

double axisScale(int ampIndex)
{
    // Index 0 gives 4, index 2 gives 1 and index 6 gives 1/16; indices outside 0..6 take the scale
    // of the nearer end.
    return std::pow(2.0, AMP_X1 - std::clamp(ampIndex, 0, AMP_COUNT - 1));
}

ValueRange sto2Range(int offset)
{
    const double o = offset / 100.0;
    return {o, o + 1, 1.0};
}

ValueRange hbRange(int offset, int ampIndex)
{
    const double o = offset / 100.0;
    const double scale = axisScale(ampIndex);
    // Offset -100 at index 2 gives -0.4..0; at index 0 (scale 4) it gives -1.6..0.
    const double lo = HB_SPAN * o * scale;
    const double hi = (HB_SPAN * o + HB_SPAN) * scale;
    return {lo, hi, hi - lo};
}

ValueRange sensorRange(int32_t fullScale)
{
    // A fullScale of 0 gives span 0, which mapValue sends to the bottom.
    const double lo = -double(fullScale);
    const double hi = double(fullScale);
    return {lo, hi, hi - lo};
}

int gridFirstIndex(int offset)
{
    // The first line lies above the bottom edge: offset -50 (range -0.5..0.5) gives index 3, StO2
    // -0.25, so indices 3..6 reach 0.5, the top edge.
    return (offset + 100) / 25 + 1;
}

int gridLineY(int index, int offset, const PlotGeometry &g)
{
    const double o = offset / 100.0;
    // For offset -50 and index 4 (StO2 0) this is HbBottom - HbHeight * 0.5, the middle of the Hb
    // plot.
    return int(std::floor(g.HbBottom - g.HbHeight * (index * STO2_STEP - 1 - o) / 1.0));
}

QString sto2GridText(int index)
{
    return QString::number(index * 25 - 100);
}

QString hbGridText(int index, int ampIndex, const QLocale &locale)
{
    const int amp = std::clamp(ampIndex, 0, AMP_COUNT - 1);
    // At index 2, grid index 1 gives -0.3 as "-0.3"; at index 6 it gives -0.01875 in width 7 with
    // 5 decimals.
    const double value = (index * HB_STEP - HB_SPAN) * axisScale(amp);
    return fixedText(value, HbDigits[amp], HbDigits[amp] - 2, locale);
}

QString sensorQuarterText(int sensorIndex, const int32_t range[2], const QLocale &locale)
{
    // An odd gyroscope range such as 125 gives "62.5"; an even one such as 250 gives "125"; the
    // accelerometer halves range[0] in whole numbers, so 2 gives "1".
    if (sensorIndex == SENSOR_GYROSCOPE && range[1] % 2 != 0)
        return fixedText(range[1] / 2.0, 0, 1, locale);
    const int32_t fullScale = sensorIndex == SENSOR_GYROSCOPE ? range[1] : range[0];
    return QString::number(fullScale / 2);
}

QString sensorUnitText(int sensorIndex)
{
    return sensorIndex == SENSOR_GYROSCOPE ? QStringLiteral("[deg/s]") : QStringLiteral("[G]");
}

int timeToX(int64_t ms, int64_t logRate, int64_t firstSample, int samplesPerPixel)
{
    // With logRate 10, J 100 and 2 samples per pixel, 1500 ms maps to 20 + (1500 - 1000) / 20 =
    // 45.
    const int64_t perColumn = logRate * samplesPerPixel;
    if (perColumn <= 0)
        return PLOT_LEFT;
    return int(PLOT_LEFT + (ms - logRate * firstSample) / perColumn);
}

int64_t firstGridTime(int64_t t0, int64_t step)
{
    // A t0 of 1500 with step 1000 gives 2000, and a t0 of 2000 gives 3000.
    return (t0 / step + 1) * step;
}

QString elapsedTimeText(int64_t ms, const QLocale &locale)
{
    // Milliseconds are truncated, so 59999 gives "0:00:59".
    return hmsText(ms / MS_PER_SECOND, locale);
}

QString clockTimeText(TDateTime start, int64_t ms, const QLocale &locale)
{
    return hmsText(timeOfDayMs(start + msToDays(double(ms))) / MS_PER_SECOND, locale);
}

QString timeSeparator(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i].toLower() != QLatin1Char('h'))
        ++i;
    while (i < format.size() && format[i].toLower() == QLatin1Char('h'))
        ++i;
    QString sep;
    // Gathers what lies between the hour letters and the next 'm', with quote marks dropped:
    // "HH:mm:ss" gives ":" and "h.mm" gives ".".
    for (; i < format.size() && format[i] != QLatin1Char('m'); ++i) {
        if (format[i] != QLatin1Char('\''))
            sep += format[i];
    }
    // A format with no 'm' after the hours, or with nothing between them, falls back to ":".
    return sep.isEmpty() || i == format.size() ? QStringLiteral(":") : sep;
}
