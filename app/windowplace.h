// Where the main window goes on the desktop: the stored place, raised to the size limit and
// brought fully onto one screen's available area, all in device pixels; the conversion
// between device pixels and the toolkit's logical ones on a scaled screen; and the object that
// brings a window's outer frame onto its place and keeps its size limit.
#pragma once

#include "app/viewsettings.h"

#include <QList>
#include <QRect>
#include <QTimer>
#include <functional>

class QScreen;
class QWidget;

// One screen in device pixels: its whole area and the part not taken by panels and docks.
struct ScreenArea
{
    QRect geometry;
    QRect available;
};

// The outer frame the window opens with, in device pixels. stored: the settings file's place
// (any negative value: centred on the primary screen with size defaultOuter). Every value is
// accepted, however large: the result never overflows. The size is raised to minimum (but no
// further than the screen's available area) and lowered to that area; a place that does not
// fit is moved onto it, so the title bar is always reachable. A place on no screen is centred
// on the primary one. With no screen at all the stored place is returned as it is.
QRect fitWindowPlace(const FormPlace &stored, QSize defaultOuter, const QList<ScreenArea> &screens,
                     int primary, QSize minimum);

// The size limit on a screen: minimum, but never beyond its available area.
QSize sizeLimitOn(const ScreenArea &screen, QSize minimum);

// The desktop's screens in device pixels, the primary one's index in *primary.
QList<ScreenArea> desktopScreens(int *primary);

// Device pixels and logical pixels on one screen. A screen keeps its top-left corner in both;
// distances from it are scaled by the screen's device pixel ratio.
QRect toDevice(const QRect &logical, const QScreen *screen);
QRect toLogical(const QRect &device, const QScreen *screen);
// The screen whose device area holds the most of rect (the primary one when none does).
QScreen *screenForDeviceRect(const QRect &rect);

// Brings a top-level window's outer frame (the window manager's frame included) onto a stored
// place and keeps the window's size limit on the screen it is on. Where the window manager adds
// its frame only once the window is mapped (X11), the place is applied again when the frame
// becomes known, until the frame stays there.
class WindowPlacer
{
public:
    // window: placed, not owned, outlives this object. minimum: the smallest outer size in
    // device pixels. defaultClient: the window's size (logical pixels, without the frame) where
    // no place is stored.
    WindowPlacer(QWidget &window, QSize minimum, std::function<QSize()> defaultClient);
    WindowPlacer(const WindowPlacer &) = delete;
    WindowPlacer &operator=(const WindowPlacer &) = delete;

    // Gives the window its place for stored (as fitWindowPlace works it out) and, where the
    // frame's size is not known yet, goes on placing while the frame appears.
    void place(const FormPlace &stored);
    // True while the window is still being brought onto its place.
    bool placing() const { return m_pending; }
    // Stops placing (the operator maximised or minimised the window).
    void stop();
    // The outer frame to store, in device pixels: the place being given while placing, else
    // the frame as it is.
    QRect frameToStore() const;
    // The size limit of the screen on (the window's own when null) as the minimum size.
    void applySizeLimit(QScreen *on = nullptr);

private:
    // The outer frame (device pixels) for the stored place on the present desktop.
    QRect targetPlace() const;
    // Gives the window the outer frame device (device pixels).
    void applyPlace(const QRect &device);
    // Applies the place once more when the frame becomes known after the show.
    void fitPlacedFrame();
    // The outer frame, logical pixels.
    QRect outerFrame() const;
    // Width and height the window manager's frame adds (logical pixels; null while unknown).
    QSize frameExtra() const;

    QWidget &m_window;
    const QSize m_minimum;
    const std::function<QSize()> m_defaultClient;
    FormPlace m_stored;     // as the last place() was given it
    bool m_pending = false; // placed while the frame's size was not yet known
    QTimer m_frameTimer;    // looks for the frame's size after the show
    int m_frameChecks = 0;
    int m_frameSettled = 0;
    static constexpr int FRAME_CHECK_MS = 50;
    static constexpr int FRAME_CHECKS = 100; // five seconds
    static constexpr int FRAME_SETTLED = 3;  // checks that find the frame on its place
    static constexpr int MAX_FRAME_MARGIN = 200;
};
