// The graph windows' widgets under the interaction handlers.
#include "display/interactionwidgets.h"

#include "display/displaystate.h"
#include "display/panview.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>
#include <utility>

// Does nothing when hasReadout is false, so box and labels keep what they last showed; otherwise
// the title takes the caption ("[w+1]" and the clock time) and the labels take the four texts in
// ReadoutTexts order before the box is shown.
void showReadout(QGroupBox *box, QLabel *const labels[4], int w, int i, const QLocale &locale)
{
    if (!hasReadout(w, i))
        return;
    const ReadoutTexts t = readoutTexts(w, i, locale);
    box->setTitle(t.caption);
    for (int k = 0; k < 4; ++k)
        labels[k]->setText(t.labels[k]);
    box->setVisible(true);
}

// Each accessor tolerates an unbound control; a missing surface gives QSize(), whose height of -1
// makes the interaction's height shift return without change.
QSize WinInfoControls::surfaceSize(int w) const
{
    return WinInfo[w].PaintBox ? WinInfo[w].PaintBox->size() : QSize();
}

// isHidden, not isVisible: a panel counts as shown unless it was hidden itself, even while a
// parent is not yet visible.
bool WinInfoControls::panelVisible(int w) const
{
    return WinInfo[w].Panel && !WinInfo[w].Panel->isHidden();
}

bool WinInfoControls::scrollVisible(int w) const
{
    return WinInfo[w].ScrollBar && !WinInfo[w].ScrollBar->isHidden();
}

int WinInfoControls::scrollPosition(int w) const
{
    // A missing scroll bar reads as position 0 and, below, maximum 0.
    return WinInfo[w].ScrollBar ? WinInfo[w].ScrollBar->value() : 0;
}

int WinInfoControls::scrollMaximum(int w) const
{
    return WinInfo[w].ScrollBar ? WinInfo[w].ScrollBar->maximum() : 0;
}

void WinInfoControls::setScrollPosition(int w, int position)
{
    // QScrollBar::setValue clamps to the bar's range and signals only on a change;
    // ScrollBar1Change runs before this returns only if the main window connects valueChanged
    // directly.
    if (WinInfo[w].ScrollBar)
        WinInfo[w].ScrollBar->setValue(position);
}

void WinInfoControls::setScrollSteps(int w, int small, int large)
{
    if (!WinInfo[w].ScrollBar)
        return;
    WinInfo[w].ScrollBar->setSingleStep(small);
    WinInfo[w].ScrollBar->setPageStep(large);
}

void WinInfoControls::repaint(int w)
{
    // update() only schedules; several requests before the next paint merge into one.
    if (WinInfo[w].PaintBox)
        WinInfo[w].PaintBox->update();
}

namespace {

// Empty until attachInteraction supplies one; while empty every pan repaints the whole surface.
ViewControls viewControls;

} // namespace

void WinInfoControls::pan(int w)
{
    QWidget *surface = WinInfo[w].PaintBox;
    if (!surface)
        return;
    PanStep step;
    // With updates disabled or no view controls no move is planned, and the branch below repaints
    // everything.
    if (viewControls && surface->updatesEnabled())
        step = planPan(w, surface->size(), surface->font(), viewControls(w),
                       surface->devicePixelRatioF());
    // The held picture is forgotten so that no later pan moves pixels until a whole paint has been
    // noted again.
    if (!step.move) {
        forgetPicture(w);
        surface->update();
        return;
    }
    // The toolkit moves the pixels it holds (and what waits to be painted with them) and
    // paints what the move uncovers; the edge zones are asked for here.
    surface->scroll(step.dx, 0, step.moved);
    surface->update(step.repaint);
}

namespace {

// Turns the mouse events of one drawing surface into the handlers' calls.
class SurfaceMouse : public QObject
{
public:
    SurfaceMouse(int w, QObject *parent) : QObject(parent), m_window(w) {}

protected:
    // Returning false lets the surface still receive every event after the handlers have seen it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            down(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonDblClick: {
            // The second press of a double click arrives as this event alone.
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                interaction::PaintBox1DblClick(m_window);
            // The second press also starts a press record, so it can pan or become a cursor click
            // like the first.
            down(mouse);
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint p = mouse->position().toPoint();
            interaction::PaintBox1MouseMove(m_window, mouse->buttons(), p.x(), p.y());
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint p = mouse->position().toPoint();
            // button() is the one released and buttons() those still held; MouseUp reads only the
            // first.
            interaction::PaintBox1MouseUp(m_window, mouse->button(), mouse->buttons(), p.x(),
                                          p.y());
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void down(QMouseEvent *mouse)
    {
        const QPoint p = mouse->position().toPoint();
        interaction::PaintBox1MouseDown(m_window, mouse->button(), mouse->buttons(), p.x(), p.y());
    }

    int m_window;
};

WinInfoControls widgetControls;

} // namespace

void attachInteraction(ViewControls viewOf)
{
    viewControls = std::move(viewOf);
    // Pictures held from before may have been painted with other view controls, so none is trusted
    // for a move.
    forgetPicture(-1);
    // widgetControls is file-static, so the pointer handed over stays valid for the program's
    // life.
    setInteractionControls(&widgetControls);
    for (int w = 0; w < SLOT_COUNT; ++w) {
        QWidget *surface = WinInfo[w].PaintBox;
        // Once per surface, however often the window's creation step runs.
        if (surface && !surface->findChild<SurfaceMouse *>(QString(), Qt::FindDirectChildrenOnly))
            surface->installEventFilter(new SurfaceMouse(w, surface));
    }
}
