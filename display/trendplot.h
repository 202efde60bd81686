// The trend plot renderer: draws one graph window's measurement onto any QPainter of a given
// size (screen, test image, printer), from the store and the display state.
#pragma once

#include <QLocale>
#include <QRegion>
#include <QSize>
#include <cstdint>

class QColor;
class QFont;
class QRect;
class QPainter;

// The main-window controls the renderer reads.
struct TrendPlotControls
{
    int ampIndex = 2;    // AmpComboBox: 0..6 for x0.25 .. x16
    int sensorIndex = 0; // SensorComboBox: 0 none, 1 Accelerometer, 2 Gyroscope
    bool scrollVisible = false;
    int scrollPosition = 0; // first visible sample while the scroll bar is visible
    QLocale locale;         // regional settings for numbers and times
    // Where the paint lands when not on the whole surface (the surface's exposed parts): the
    // curves are reduced only for the columns near it. Empty: the whole surface.
    QRegion region;
};

// The first sample the window's plot shows under controls.
inline int64_t firstVisible(const TrendPlotControls &controls)
{
    return controls.scrollVisible && controls.scrollPosition > 0 ? controls.scrollPosition : 0;
}

// What the paint asks of the readout panel.
enum class ReadoutRequest { Leave, Show, Hide };

struct TrendPlotResult
{
    ReadoutRequest readout = ReadoutRequest::Leave;
    int sampleIndex = -1; // the sample to show when readout is Show
};

// Paints window w (0..3) onto painter, whose surface is size pixels; the painter's font is
// the surface font. Changes no state of the store or of the window records.
TrendPlotResult PaintBox1Paint(QPainter &painter, const QSize &size, int w,
                               const TrendPlotControls &controls);
// The same paint of only the part of the surface in part, on background, exactly as the whole
// paint draws it there (controls.region is not read).
TrendPlotResult PaintBox1PaintPart(QPainter &painter, const QSize &size, int w,
                                   const TrendPlotControls &controls, const QRect &part,
                                   const QColor &background);

// The columns [left, right) of a plot whose pixels depend on the first visible sample only
// through their place: when the first sample moves by whole pixel columns, they move by as
// many columns and stay as they were. Outside them lie the frame, the labels anchored to it
// and whatever enters or leaves the plot at its edges. For the views of window w that start
// at firstA and at firstB (samples), on a surface of size with the surface font.
struct PlotEdgeZones
{
    int left = 0;
    int right = 0;
};
PlotEdgeZones plotEdgeZones(const QFont &font, const QSize &size, int w,
                            const TrendPlotControls &controls, int64_t firstA, int64_t firstB);
