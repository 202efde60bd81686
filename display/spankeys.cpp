// Span gestures, cursor keys and the fit commands of the graph windows.
#include "display/spankeys.h"

#include "display/displaystate.h"
#include "display/interaction.h"
#include "display/plotgeometry.h"
#include "display/span.h"
#include "display/spannav.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

namespace {

SpanDragState dragState = SpanDragState::Idle;
int dragWindow = -1;

// Where the last Shift key left the span's moving end and the cursor.
struct Extension
{
    int window = -1;
    int cursor = -1;
    int end = -1;
};
Extension lastExtension;

bool inUse(int w)
{
    return w >= 0 && w < SLOT_COUNT && WinInfo[w].DataNo >= 0 && WinInfo[w].DataNo < SLOT_COUNT;
}

int countOf(int w)
{
    return DataInfo[WinInfo[w].DataNo].Ex_count;
}

int firstVisible(InteractionControls *c, int w)
{
    return c->scrollVisible(w) ? c->scrollPosition(w) : 0;
}

int plotWidth(InteractionControls *c, int w)
{
    return std::max(c->surfaceSize(w).width() - PLOT_MARGIN, 1);
}

NavView viewOf(InteractionControls *c, int w)
{
    return {firstVisible(c, w), plotWidth(c, w), countOf(w), c->scrollMaximum(w),
            c->scrollVisible(w)};
}

void setCompression(InteractionControls *c, int w, int z)
{
    WINDOW_INFO_TYPE &win = WinInfo[w];
    win.SamplesPerPixel = z;
    win.TimeGrid = CalcTimeGrid(w);
    const int64_t large = int64_t(100) * z;
    c->setScrollSteps(w, std::min(z, SCROLL_STEP_MAX),
                      int(std::min<int64_t>(large, SCROLL_STEP_MAX)));
}

// The cursor on sample i of window w, as a click there sets it (the other window's line goes).
void placeCursor(InteractionControls *c, int w, int i)
{
    if (CursorWindow != -1 && CursorWindow != w)
        c->repaint(CursorWindow);
    CursorWindow = i >= 0 ? w : -1;
    CursorIndex = i;
}

// Scrolls window w to first (a scroll change: the cursor of w goes), then puts the cursor on
// the sample nearest to target that a click could reach.
void scrollAndPlace(InteractionControls *c, int w, int first, int target)
{
    if (c->scrollVisible(w) && first != c->scrollPosition(w))
        c->setScrollPosition(w, first);
    placeCursor(c, w, clickableSample(target, firstVisible(c, w), viewOf(c, w)));
}

bool navKeyOf(int key, NavKey *nav)
{
    switch (key) {
    case Qt::Key_Left:
        *nav = NavKey::Left;
        return true;
    case Qt::Key_Right:
        *nav = NavKey::Right;
        return true;
    case Qt::Key_PageUp:
        *nav = NavKey::PageUp;
        return true;
    case Qt::Key_PageDown:
        *nav = NavKey::PageDown;
        return true;
    case Qt::Key_Home:
        *nav = NavKey::Home;
        return true;
    case Qt::Key_End:
        *nav = NavKey::End;
        return true;
    default:
        return false;
    }
}

} // namespace

bool GraphKeyPress(int w, int key, Qt::KeyboardModifiers modifiers)
{
    InteractionControls *c = interactionControls();
    if (!c || !inUse(w))
        return false;
    if (key == Qt::Key_Escape) {
        clearWindowSpan(w);
        c->repaint(w);
        return true;
    }
    NavKey nav;
    if (!navKeyOf(key, &nav))
        return false;
    MeasureWindow = w;
    if (countOf(w) <= 0)
        return true;
    if (WinInfo[w].SamplesPerPixel != 1)
        setCompression(c, w, 1);
    const int current = CursorWindow == w ? CursorIndex : -1;
    const NavView view = viewOf(c, w);
    const int target = navTarget(nav, current, view);
    const bool extend = modifiers.testFlag(Qt::ShiftModifier);
    // A span that the last Shift key left, with the cursor where that key put it, goes on
    // growing from its anchor; otherwise a span starts afresh from the cursor (from the target
    // when there is no cursor).
    int anchor = spanAnchor(w);
    const bool goesOn = anchor >= 0 && current >= 0 && lastExtension.window == w &&
                        lastExtension.cursor == current && lastExtension.end == spanEnd(w);
    if (!goesOn)
        anchor = current >= 0 ? current : target;
    scrollAndPlace(c, w, navFirst(nav, current, target, view), target);
    // The cursor carries on from the sample it could reach; a span reaches the target itself
    // (Home: sample 0, where no cursor can stand).
    if (extend) {
        setWindowSpan(w, anchor, target);
        lastExtension = {w, CursorWindow == w ? CursorIndex : -1, spanEnd(w)};
    } else
        notifySpanListener();
    c->repaint(w);
    return true;
}

SpanDragState spanDragState()
{
    return dragState;
}

namespace {

int sampleUnder(InteractionControls *c, int w, int x)
{
    return sampleAtX(x, firstVisible(c, w), WinInfo[w].SamplesPerPixel, plotWidth(c, w),
                     countOf(w));
}

} // namespace

void SpanDragStart(int w, int x)
{
    InteractionControls *c = interactionControls();
    if (!c || !inUse(w) || countOf(w) <= 0)
        return;
    dragState = SpanDragState::Dragging;
    dragWindow = w;
    MeasureWindow = w;
    const int i = sampleUnder(c, w, x);
    setWindowSpan(w, i, i);
    c->repaint(w);
}

void SpanDragMove(int w, int x)
{
    InteractionControls *c = interactionControls();
    if (!c || dragState != SpanDragState::Dragging || w != dragWindow || !inUse(w))
        return;
    const int i = sampleUnder(c, w, x);
    const std::optional<SampleSpan> now = windowSpan(w);
    if (now && (i == now->from || i == now->to) && now->count() > 1)
        return; // same samples: nothing to redo
    setWindowSpan(w, spanAnchor(w), i);
    c->repaint(w);
}

void SpanDragEnd(int w, int x)
{
    if (dragState != SpanDragState::Dragging)
        return;
    SpanDragMove(w, x);
    dragState = SpanDragState::Idle;
    dragWindow = -1;
    // What waits for the end of the drag (the panel's fits) comes now.
    notifySpanListener();
}

void FitRecording()
{
    InteractionControls *c = interactionControls();
    if (!c)
        return;
    for (int w = 0; w < SLOT_COUNT; ++w) {
        if (!inUse(w) || !c->panelVisible(w))
            continue;
        // To the start at one sample per pixel (so that the move is not absorbed), then
        // compressed.
        setCompression(c, w, 1);
        c->setScrollPosition(w, 0);
        setCompression(c, w, std::max(WinInfo[w].MaxSamplesPerPixel, 1));
        c->repaint(w);
    }
}

void OneSamplePerPixelAtSpan(int w)
{
    InteractionControls *c = interactionControls();
    if (!c || !inUse(w))
        return;
    const std::optional<SampleSpan> span = windowSpan(w);
    const int cursor = CursorWindow == w ? CursorIndex : -1;
    const int start = span ? span->from : cursor;
    if (start < 0)
        return;
    setCompression(c, w, 1);
    const NavView view = viewOf(c, w);
    const int first =
        view.scrollVisible ? std::clamp(start - 1, 0, std::max(view.scrollMaximum, 0)) : 0;
    if (view.scrollVisible && first != view.first)
        c->setScrollPosition(w, first);
    if (cursor >= 0)
        placeCursor(c, w, clickableSample(cursor, firstVisible(c, w), viewOf(c, w)));
    MeasureWindow = w;
    notifySpanListener();
    c->repaint(w);
}

void ShowSpan(int w, SampleSpan span)
{
    InteractionControls *c = interactionControls();
    if (!c || !inUse(w))
        return;
    setWindowSpan(w, span.from, span.to);
    MeasureWindow = w;
    if (c->scrollVisible(w)) {
        const int spp = std::max(WinInfo[w].SamplesPerPixel, 1);
        const int first = std::clamp(span.from - spp, 0, std::max(c->scrollMaximum(w), 0));
        if (first != c->scrollPosition(w))
            c->setScrollPosition(w, first);
    }
    c->repaint(w);
}

namespace {

// The span gestures, keys and focus of one drawing surface; installed after the mouse
// handlers' filter, so it sees the events first and keeps the ones it handles from them.
class SurfaceSpan : public QObject
{
public:
    SurfaceSpan(int w, QObject *parent) : QObject(parent), m_window(w) { setObjectName(NAME); }
    // Found by its name: the class has no meta-object of its own to be told apart by.
    static constexpr const char *NAME = "SurfaceSpan";

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton ||
                !mouse->modifiers().testFlag(Qt::ShiftModifier))
                return false;
            SpanDragStart(m_window, mouse->position().toPoint().x());
            return dragState == SpanDragState::Dragging;
        }
        case QEvent::MouseMove:
            if (dragState != SpanDragState::Dragging)
                return false;
            SpanDragMove(m_window, static_cast<QMouseEvent *>(event)->position().toPoint().x());
            return true;
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (dragState != SpanDragState::Dragging || mouse->button() != Qt::LeftButton)
                return false;
            SpanDragEnd(m_window, mouse->position().toPoint().x());
            return true;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            return GraphKeyPress(m_window, key->key(), key->modifiers());
        }
        case QEvent::ShortcutOverride: {
            // The window's keys come before any shortcut that would take them.
            auto *key = static_cast<QKeyEvent *>(event);
            NavKey nav;
            if (navKeyOf(key->key(), &nav) || key->key() == Qt::Key_Escape) {
                event->accept();
                return true;
            }
            return false;
        }
        case QEvent::FocusIn:
            if (MeasureWindow != m_window) {
                MeasureWindow = m_window;
                notifySpanListener();
            }
            return false;
        default:
            return false;
        }
    }

private:
    int m_window;
};

} // namespace

void attachSpanGestures()
{
    for (int w = 0; w < SLOT_COUNT; ++w) {
        QWidget *surface = WinInfo[w].PaintBox;
        if (!surface || surface->findChild<QObject *>(QLatin1String(SurfaceSpan::NAME),
                                                      Qt::FindDirectChildrenOnly))
            continue;
        surface->setFocusPolicy(Qt::StrongFocus);
        surface->installEventFilter(new SurfaceSpan(w, surface));
    }
}
