// The main window's place on the desktop.
#include "app/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Stored values may be anything up to INT_MAX: the arithmetic on them is done in 64 bits.
struct Span
{
    qint64 start;
    qint64 length;
};

qint64 overlap(Span a, Span b)
{
    const qint64 from = std::max(a.start, b.start);
    const qint64 to = std::min(a.start + a.length, b.start + b.length);
    return std::max<qint64>(0, to - from);
}

// The length raised to the minimum and lowered to the room, then the start moved so that the
// span lies within the room.
Span fitSpan(Span s, qint64 minimum, Span room)
{
    s.length = std::min(std::max(s.length, std::min(minimum, room.length)), room.length);
    s.start = std::clamp(s.start, room.start, room.start + room.length - s.length);
    return s;
}

Span centred(qint64 length, qint64 minimum, Span room)
{
    length = std::min(std::max(length, std::min(minimum, room.length)), room.length);
    return {room.start + (room.length - length) / 2, length};
}

int scaled(int distance, qreal factor)
{
    return int(std::lround(distance * factor));
}

} // namespace

QSize sizeLimitOn(const ScreenArea &screen, QSize minimum)
{
    return minimum.boundedTo(screen.available.size());
}

QRect fitWindowPlace(const FormPlace &stored, QSize defaultOuter, const QList<ScreenArea> &screens,
                     int primary, QSize minimum)
{
    if (screens.isEmpty())
        return stored.usable() ? QRect(stored.left, stored.top, stored.width, stored.height)
                               : QRect(QPoint(0, 0), defaultOuter);
    primary = std::clamp<int>(primary, 0, int(screens.size()) - 1);
    int chosen = primary;
    if (stored.usable()) {
        qint64 best = 0;
        for (int i = 0; i < screens.size(); ++i) {
            const QRect &a = screens[i].available;
            const qint64 area = overlap({stored.left, stored.width}, {a.left(), a.width()}) *
                                overlap({stored.top, stored.height}, {a.top(), a.height()});
            if (area > best) {
                best = area;
                chosen = i;
            }
        }
        if (best > 0) {
            const Span x =
                fitSpan({stored.left, stored.width}, minimum.width(),
                        {screens[chosen].available.left(), screens[chosen].available.width()});
            const Span y =
                fitSpan({stored.top, stored.height}, minimum.height(),
                        {screens[chosen].available.top(), screens[chosen].available.height()});
            return QRect(int(x.start), int(y.start), int(x.length), int(y.length));
        }
    }
    // Not stored, or on no screen of the present desktop: centred with the default size.
    const QRect &a = screens[chosen].available;
    const Span x = centred(defaultOuter.width(), minimum.width(), {a.left(), a.width()});
    const Span y = centred(defaultOuter.height(), minimum.height(), {a.top(), a.height()});
    return QRect(int(x.start), int(y.start), int(x.length), int(y.length));
}

QRect toDevice(const QRect &logical, const QScreen *screen)
{
    if (!screen)
        return logical;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const QPoint offset = logical.topLeft() - origin;
    return QRect(origin + QPoint(scaled(offset.x(), ratio), scaled(offset.y(), ratio)),
                 QSize(scaled(logical.width(), ratio), scaled(logical.height(), ratio)));
}

QRect toLogical(const QRect &device, const QScreen *screen)
{
    if (!screen)
        return device;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const QPoint offset = device.topLeft() - origin;
    return QRect(origin + QPoint(scaled(offset.x(), 1 / ratio), scaled(offset.y(), 1 / ratio)),
                 QSize(scaled(device.width(), 1 / ratio), scaled(device.height(), 1 / ratio)));
}

QList<ScreenArea> desktopScreens(int *primary)
{
    QList<ScreenArea> areas;
    const QList<QScreen *> screens = QGuiApplication::screens();
    *primary = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen *s = screens[i];
        areas.append({toDevice(s->geometry(), s), toDevice(s->availableGeometry(), s)});
        if (s == QGuiApplication::primaryScreen())
            *primary = i;
    }
    return areas;
}

QScreen *screenForDeviceRect(const QRect &rect)
{
    QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect common = toDevice(s->geometry(), s).intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

WindowPlacer::WindowPlacer(QWidget &window, QSize minimum, std::function<QSize()> defaultClient)
    : m_window(window), m_minimum(minimum), m_defaultClient(std::move(defaultClient))
{
    m_frameTimer.setInterval(FRAME_CHECK_MS);
    QObject::connect(&m_frameTimer, &QTimer::timeout, &m_frameTimer, [this] {
        fitPlacedFrame();
        if (++m_frameChecks >= FRAME_CHECKS)
            m_pending = false;
        if (!m_pending)
            m_frameTimer.stop();
    });
}

QSize WindowPlacer::frameExtra() const
{
    // Asked of the platform window: the widget's own copy is refreshed only by later events.
    const QWindow *window = m_window.windowHandle();
    if (!window)
        return m_window.frameGeometry().size() - m_window.size();
    // While the window manager reparents the window, X can report nonsense margins (minus the
    // window's size): only a plausible frame counts as known.
    const QMargins m = window->frameMargins();
    const int largest = std::max({m.left(), m.top(), m.right(), m.bottom()});
    const int smallest = std::min({m.left(), m.top(), m.right(), m.bottom()});
    if (smallest < 0 || largest > MAX_FRAME_MARGIN)
        return QSize(0, 0);
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WindowPlacer::place(const FormPlace &stored)
{
    m_stored = stored;
    const bool frameKnown = !frameExtra().isNull();
    applyPlace(targetPlace());
    // Where the window manager adds its frame only once the window is mapped (X11), the frame
    // is not known yet: the place is worked out and applied again when it becomes known, so
    // that the outer frame, not the client area, lands on the stored place.
    if (!frameKnown) {
        m_pending = true;
        // The frame's size comes with no event of its own: it is looked for a while.
        m_frameChecks = 0;
        m_frameSettled = 0;
        m_frameTimer.start();
    }
}

void WindowPlacer::stop()
{
    m_pending = false;
    m_frameTimer.stop();
}

QRect WindowPlacer::frameToStore() const
{
    // While the window manager is still answering the placing, the window's own idea of its
    // frame may be half-way: the place it is being given is the one to keep.
    return m_pending ? targetPlace() : toDevice(outerFrame(), m_window.screen());
}

QRect WindowPlacer::targetPlace() const
{
    int primary = 0;
    const QList<ScreenArea> screens = desktopScreens(&primary);
    // The default size with the frame, on the primary screen, where a window without a stored
    // place opens.
    const QRect design(QPoint(0, 0), m_defaultClient() + frameExtra());
    const QSize defaultOuter = toDevice(design, QGuiApplication::primaryScreen()).size();
    return fitWindowPlace(m_stored, defaultOuter, screens, primary, m_minimum);
}

void WindowPlacer::applyPlace(const QRect &device)
{
    QScreen *screen = screenForDeviceRect(device);
    const QRect logical = toLogical(device, screen);
    applySizeLimit(screen);
    m_window.resize(logical.size() - frameExtra());
    m_window.move(logical.topLeft());
    // The point is that of the outer frame, also while the frame's size is still unknown
    // (a widget's move counts the frame only once it is known).
    if (QWindow *window = m_window.windowHandle())
        window->setFramePosition(logical.topLeft());
}

void WindowPlacer::applySizeLimit(QScreen *on)
{
    // The limit holds for device pixels: on a scaled screen fewer logical pixels reach it. A
    // screen smaller than the limit takes the whole of its available area instead.
    const QScreen *screen = on ? on : m_window.screen();
    if (!screen)
        return;
    const ScreenArea area{toDevice(screen->geometry(), screen),
                          toDevice(screen->availableGeometry(), screen)};
    const QSize limit = sizeLimitOn(area, m_minimum);
    const qreal ratio = screen->devicePixelRatio();
    const QSize logical(int(std::ceil(limit.width() / ratio - 0.001)),
                        int(std::ceil(limit.height() / ratio - 0.001)));
    m_window.setMinimumSize((logical - frameExtra()).expandedTo(QSize(0, 0)));
}

void WindowPlacer::fitPlacedFrame()
{
    if (!m_pending || frameExtra().isNull())
        return; // not known yet; with no frame at all the time runs out and the place stands
    const QRect target = targetPlace();
    // On a scaled screen the frame's logical size is rounded: a pixel or two off is on place.
    const QRect now = toDevice(outerFrame(), m_window.screen());
    const int slack = int(std::ceil(m_window.devicePixelRatioF())) - 1;
    auto near = [slack](int a, int b) { return std::abs(a - b) <= slack; };
    if (near(now.left(), target.left()) && near(now.top(), target.top()) &&
        near(now.width(), target.width()) && near(now.height(), target.height())) {
        if (++m_frameSettled >= FRAME_SETTLED)
            m_pending = false;
        return;
    }
    // The window manager may still answer an earlier request (the creation size, a position
    // taken for the client area): applied again until the frame stays on the place.
    m_frameSettled = 0;
    applyPlace(target);
}

QRect WindowPlacer::outerFrame() const
{
    const QWindow *window = m_window.windowHandle();
    if (window && !frameExtra().isNull())
        return window->frameGeometry();
    return m_window.frameGeometry();
}
