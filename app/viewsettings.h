// What the main window keeps in the settings file: its place (section Form) and its view
// controls (section Settings), with the lists' items and the keys' defaults.
#pragma once

#include <QStringList>

class IniFile;

// Items of the three pick lists of the top strip; the stored values are their indexes.
QStringList aveItems();    // Moving avg.
QStringList ampItems();    // Scaling
QStringList sensorItems(); // Disp. Sensor

// Outer frame of the main window in screen pixels; -1 = not stored.
struct FormPlace
{
    int top = -1;
    int left = -1;
    int width = -1;
    int height = -1;
    // False when any value is negative: the window is then centred with its current size.
    bool usable() const { return top >= 0 && left >= 0 && width >= 0 && height >= 0; }
};

struct ViewSettings
{
    int amp = 1;
    int ave = 0;
    int sensor = 0;
    bool check[4] = {false, false, true, true}; // OXHb, DXHb, TOHb, StO2 shown
};

FormPlace readFormPlace(const IniFile &ini);
// An index outside its list takes the key's default.
ViewSettings readViewSettings(const IniFile &ini);
// Write the keys in their order; each stops at the first key the file refuses (the error has
// been shown) and returns false.
bool writeFormPlace(IniFile &ini, const FormPlace &place);
bool writeViewSettings(IniFile &ini, const ViewSettings &settings);

// The Measure panel (section Measure): shown or not, docked at an edge of the main window or
// floating, its size (and its place when floating, in screen pixels), the baseline of the
// recovery kinetics and the series of the interval table.
struct MeasureSettings
{
    bool visible = false;
    bool floating = false;
    int area = 8; // Qt::DockWidgetArea: 1 left, 2 right, 4 top, 8 bottom
    int left = -1;
    int top = -1;
    int width = -1;
    int height = -1;
    int baseline = 30; // seconds, 1..3600
    int series = 3;    // MeasureSeries of the interval table, 0..9
    bool operator==(const MeasureSettings &) const = default;
};

// Values out of range take their defaults.
MeasureSettings readMeasureSettings(const IniFile &ini);
bool writeMeasureSettings(IniFile &ini, const MeasureSettings &settings);
