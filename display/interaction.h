// Mouse, cursor, readout and scrolling of the graph windows: panning, the height shift, the
// horizontal compression, the readout cursor, absorbed scroll moves and the interlock. The
// logic works on WinInfo and reaches the controls through InteractionControls; the widgets'
// side is in display/interactionwidgets.h.
#pragma once

#include "store/store.h"

#include <QLocale>
#include <QSize>
#include <QString>
#include <Qt>

// What the interaction needs of the graph windows' controls. The main window implements it on
// the real scroll bars and drawing surfaces (WinInfoControls); tests use a fake.
class InteractionControls
{
public:
    virtual ~InteractionControls() = default;
    virtual QSize surfaceSize(int w) const = 0;
    virtual bool panelVisible(int w) const = 0;
    virtual bool scrollVisible(int w) const = 0;
    virtual int scrollPosition(int w) const = 0;
    virtual int scrollMaximum(int w) const = 0;
    // Must run interaction::ScrollBar1Change(w, position) before returning when the position
    // changes.
    virtual void setScrollPosition(int w, int position) = 0;
    // Small and large change of the scroll bar, samples.
    virtual void setScrollSteps(int w, int small, int large) = 0;
    // Asks for one later repaint of the window's drawing surface.
    virtual void repaint(int w) = 0;
    // The window's first visible sample moved: a repaint, or less where the surface can move
    // what it shows.
    virtual void pan(int w) { repaint(w); }
};

// Sets the controls the handlers act on (not owned); nullptr detaches them.
void setInteractionControls(InteractionControls *controls);
// The controls set, or nullptr.
InteractionControls *interactionControls();

// Pixels the pointer may wander before a press becomes a drag.
inline constexpr int DRAG_DEAD_ZONE = 5;
// Pointer travel that changes the compression by one sample per pixel.
inline constexpr int COMPRESSION_STEP_PX = 50;
// Largest small or large change a scroll bar takes.
inline constexpr int SCROLL_STEP_MAX = 32767;

// The graph windows' mouse, scroll bar and Interlock handlers. They keep the drag between a
// press and its release to themselves.
namespace interaction {

// Drag and interlock state as at start-up.
void ResetInteraction();

// Mouse handlers of the drawing surfaces; w is the surface's window (0..3), x and y are
// relative to the surface, shift the buttons held.
void PaintBox1MouseDown(int w, Qt::MouseButton button, Qt::MouseButtons shift, int x, int y);
void PaintBox1MouseMove(int w, Qt::MouseButtons shift, int x, int y);
void PaintBox1MouseUp(int w, Qt::MouseButton button, Qt::MouseButtons shift, int x, int y);
void PaintBox1DblClick(int w);

// The scroll position of window w became position, by the user or by the program. Moves of
// less than one pixel column are absorbed; with the interlock on, a change that the interlock
// itself did not make moves the other shown windows by the same number of samples.
void ScrollBar1Change(int w, int position);

// The Interlock check box changed: checked takes the current positions as link bases.
void CHLinkCheckBoxClick(bool checked);

} // namespace interaction

// True when window w (any int) shows a measurement and i is one of its samples: the readout
// has something to show.
bool hasReadout(int w, int i);

// The readout panel's texts for sample i of window w's measurement.
struct ReadoutTexts
{
    QString caption;   // "[2]14:03:27"
    QString labels[4]; // OXHb, DXHb, TOHb, StO2
};
ReadoutTexts readoutTexts(int w, int i, const QLocale &locale);
