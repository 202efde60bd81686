// Sections Form and Settings of the settings file.
#include "app/viewsettings.h"
#include "app/inifile.h"

namespace {

const QString FORM = QStringLiteral("Form");
const QString SETTINGS = QStringLiteral("Settings");
const QString MEASURE = QStringLiteral("Measure");
// Baseline is stored in seconds; a value below 1 or above this bound is replaced by the default of
// 30.
constexpr int BASELINE_MAX = 3600;
constexpr int SERIES_MAX = 9;

// Reads a list index from section Settings and keeps it only when 0 <= v < count. For example, Amp
// stored as 7 with seven scale items falls back to its default of 1. The default itself is
// returned unchecked.
int readIndex(const IniFile &ini, const QString &key, int defaultValue, qsizetype count)
{
    const int v = ini.readInteger(SETTINGS, key, defaultValue);
    return v >= 0 && v < count ? v : defaultValue;
}

// Key names count from 1: k = 0 gives "Check1", and k = 3 gives "Check4".
QString checkKey(int k)
{
    return QStringLiteral("Check%1").arg(k + 1);
}

} // namespace

// Settings stores positions in these lists, not texts, so reordering or inserting items changes
// what values already in the file mean.
QStringList aveItems()
{
    return {QStringLiteral("none"),     QStringLiteral("3 points"), QStringLiteral("5 points"),
            QStringLiteral("7 points"), QStringLiteral("9 points"), QStringLiteral("11 points")};
}

QStringList ampItems()
{
    return {QStringLiteral("x0.25"), QStringLiteral("x0.5"), QStringLiteral("x1"),
            QStringLiteral("x2"),    QStringLiteral("x4"),   QStringLiteral("x8"),
            QStringLiteral("x16")};
}

QStringList sensorItems()
{
    return {QStringLiteral("none"), QStringLiteral("Accelerometer"), QStringLiteral("Gyroscope")};
}

// Nothing is checked here: a missing key reads as -1, and FormPlace::usable then decides whether
// the place is used at all.
FormPlace readFormPlace(const IniFile &ini)
{
    FormPlace p;
    p.top = ini.readInteger(FORM, QStringLiteral("Top"), -1);
    p.left = ini.readInteger(FORM, QStringLiteral("Left"), -1);
    p.width = ini.readInteger(FORM, QStringLiteral("Width"), -1);
    p.height = ini.readInteger(FORM, QStringLiteral("Height"), -1);
    return p;
}

ViewSettings readViewSettings(const IniFile &ini)
{
    // The struct's initialisers are the fallbacks: amp 1, ave 0, sensor 0, and the checks false,
    // false, true, true.
    const ViewSettings defaults;
    ViewSettings s;
    s.amp = readIndex(ini, QStringLiteral("Amp"), defaults.amp, ampItems().size());
    s.ave = readIndex(ini, QStringLiteral("Ave"), defaults.ave, aveItems().size());
    s.sensor = readIndex(ini, QStringLiteral("Sensor"), defaults.sensor, sensorItems().size());
    // The four check flags take no range test; a key that is absent yields its default.
    for (int k = 0; k < 4; ++k)
        s.check[k] = ini.readBool(SETTINGS, checkKey(k), defaults.check[k]);
    return s;
}

bool writeFormPlace(IniFile &ini, const FormPlace &place)
{
    // && stops at the first key the file refuses. The keys before it are already written, so the
    // section can then hold a mix of new and old values.
    return ini.writeInteger(FORM, QStringLiteral("Top"), place.top) &&
           ini.writeInteger(FORM, QStringLiteral("Left"), place.left) &&
           ini.writeInteger(FORM, QStringLiteral("Width"), place.width) &&
           ini.writeInteger(FORM, QStringLiteral("Height"), place.height);
}

bool writeViewSettings(IniFile &ini, const ViewSettings &settings)
{
    // The keys are written in the order they are read: the three indexes first, then Check1 to
    // Check4.
    if (!ini.writeInteger(SETTINGS, QStringLiteral("Amp"), settings.amp) ||
        !ini.writeInteger(SETTINGS, QStringLiteral("Ave"), settings.ave) ||
        !ini.writeInteger(SETTINGS, QStringLiteral("Sensor"), settings.sensor))
        return false;
    for (int k = 0; k < 4; ++k) {
        if (!ini.writeBool(SETTINGS, checkKey(k), settings.check[k]))
            return false;
    }
    return true;
}

MeasureSettings readMeasureSettings(const IniFile &ini)
{
    const MeasureSettings d;
    MeasureSettings s;
    s.visible = ini.readBool(MEASURE, QStringLiteral("Visible"), d.visible);
    s.floating = ini.readBool(MEASURE, QStringLiteral("Floating"), d.floating);
    s.area = ini.readInteger(MEASURE, QStringLiteral("Area"), d.area);
    // Only a single edge is accepted. A combined value such as 3 (left and right), or 0, becomes 8
    // (bottom).
    if (s.area != 1 && s.area != 2 && s.area != 4 && s.area != 8)
        s.area = d.area;
    // The Measure panel's place and size are not range-checked; -1 stands for a value that is not
    // stored.
    s.left = ini.readInteger(MEASURE, QStringLiteral("Left"), d.left);
    s.top = ini.readInteger(MEASURE, QStringLiteral("Top"), d.top);
    s.width = ini.readInteger(MEASURE, QStringLiteral("Width"), d.width);
    s.height = ini.readInteger(MEASURE, QStringLiteral("Height"), d.height);
    s.baseline = ini.readInteger(MEASURE, QStringLiteral("Baseline"), d.baseline);
    if (s.baseline < 1 || s.baseline > BASELINE_MAX)
        s.baseline = d.baseline;
    s.series = ini.readInteger(MEASURE, QStringLiteral("Series"), d.series);
    // Any series from 0 through 9 is kept; 10 or a negative value becomes 3.
    if (s.series < 0 || s.series > SERIES_MAX)
        s.series = d.series;
    return s;
}

bool writeMeasureSettings(IniFile &ini, const MeasureSettings &s)
{
    // Values are written as given, with no range test; an out-of-range value comes back as its
    // default on the next readMeasureSettings.
    return ini.writeBool(MEASURE, QStringLiteral("Visible"), s.visible) &&
           ini.writeBool(MEASURE, QStringLiteral("Floating"), s.floating) &&
           ini.writeInteger(MEASURE, QStringLiteral("Area"), s.area) &&
           ini.writeInteger(MEASURE, QStringLiteral("Left"), s.left) &&
           ini.writeInteger(MEASURE, QStringLiteral("Top"), s.top) &&
           ini.writeInteger(MEASURE, QStringLiteral("Width"), s.width) &&
           ini.writeInteger(MEASURE, QStringLiteral("Height"), s.height) &&
           ini.writeInteger(MEASURE, QStringLiteral("Baseline"), s.baseline) &&
           ini.writeInteger(MEASURE, QStringLiteral("Series"), s.series);
}
