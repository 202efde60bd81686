// Mouse, cursor, readout and scrolling of the graph windows.
#include "display/interaction.h"

#include "display/displaystate.h"
#include "display/plotgeometry.h"

#include <cmath>
#include <cstdlib>

namespace {

// The plot's right edge lies PLOT_MARGIN - PLOT_LEFT from the surface's right edge.
constexpr int PLOT_MARGIN_RIGHT = PLOT_MARGIN - PLOT_LEFT;
// The Hb plot without a sensor plot: the surface less its two labelled bands.
constexpr int PLOT_BANDS = 2 * LABEL_BAND;
constexpr int OFFSET_MAX = 100;

// The drag from the last press to its release: the window, pointer, scroll position, offset
// and compression at the press, and what the pointer has done since.
struct DragRecord
{
    enum Axis : int32_t { Undecided = -1, Horizontal = 0, Vertical = 1 };

    int32_t DragWindow = -1;
    int32_t DragX = 0;
    int32_t DragY = 0;
    int32_t DragPos = 0;
    int32_t DragOffset = 0;
    int32_t DragSamplesPerPixel = 1;
    Axis DragAxis = Undecided; // fixed by the first move out of the dead zone until the next press
    bool DragMoved = false;    // the pointer left the dead zone since the press
    bool ClickPending = false; // a left press that may still become a cursor click
};

DragRecord drag;
InteractionControls *controls = nullptr;
// True while the interlock moves the other windows: their changes are not passed on again.
bool interlockMoving = false;

bool inUse(int w)
{
    return w >= 0 && w < SLOT_COUNT && WinInfo[w].DataNo >= 0 && WinInfo[w].DataNo < SLOT_COUNT;
}

int firstVisibleSample(int w)
{
    return controls->scrollVisible(w) ? controls->scrollPosition(w) : 0;
}

int floorDiv(int a, int b)
{
    return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

void removeCursor()
{
    CursorWindow = -1;
    CursorIndex = -1;
}

void pan(int w, int dx)
{
    if (!controls->scrollVisible(w))
        return;
    const int p =
        qBound(0, drag.DragPos - WinInfo[w].SamplesPerPixel * dx, controls->scrollMaximum(w));
    if (p != controls->scrollPosition(w))
        controls->setScrollPosition(w, p);
}

void shiftHeight(int w, int dy)
{
    const int plotHeight = controls->surfaceSize(w).height() - PLOT_BANDS;
    if (plotHeight < 1)
        return;
    const int v = qBound(-OFFSET_MAX, floorDiv(dy * 100, plotHeight) + drag.DragOffset, OFFSET_MAX);
    if (v != WinInfo[w].Offset) {
        WinInfo[w].Offset = v;
        controls->repaint(w);
    }
}

void compress(int w, int dx)
{
    WINDOW_INFO_TYPE &win = WinInfo[w];
    int z = drag.DragSamplesPerPixel - floorDiv(dx, COMPRESSION_STEP_PX);
    if (z < 1)
        z = 1;
    else if (z > win.MaxSamplesPerPixel)
        z = win.MaxSamplesPerPixel;
    if (z == win.SamplesPerPixel)
        return;
    win.SamplesPerPixel = z;
    win.TimeGrid = CalcTimeGrid(w);
    const int64_t large = static_cast<int64_t>(100) * z;
    controls->setScrollSteps(w, qMin(z, SCROLL_STEP_MAX),
                             static_cast<int>(qMin<int64_t>(large, SCROLL_STEP_MAX)));
    controls->repaint(w);
}

void passOn(int w, int position)
{
    interlockMoving = true;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (i == w || !controls->panelVisible(i) || !controls->scrollVisible(i))
            continue;
        const int p = WinInfo[i].LinkBase - WinInfo[w].LinkBase + position;
        // A window that cannot follow is left where it is, not stopped at its end.
        if (p >= 0 && p <= controls->scrollMaximum(i))
            controls->setScrollPosition(i, p);
    }
    interlockMoving = false;
}

} // namespace

void setInteractionControls(InteractionControls *c)
{
    controls = c;
}

InteractionControls *interactionControls()
{
    return controls;
}

namespace interaction {

void ResetInteraction()
{
    drag = DragRecord();
    interlockMoving = false;
}

void PaintBox1MouseDown(int w, Qt::MouseButton button, Qt::MouseButtons, int x, int y)
{
    if (!controls || !inUse(w))
        return;
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
        return;
    // A right or middle press leaves a pending click of a left press that is still held.
    drag = {.DragWindow = w,
            .DragX = x,
            .DragY = y,
            .DragPos = controls->scrollPosition(w),
            .DragOffset = WinInfo[w].Offset,
            .DragSamplesPerPixel = WinInfo[w].SamplesPerPixel,
            .DragAxis = DragRecord::Undecided,
            .DragMoved = false,
            .ClickPending = drag.ClickPending || button == Qt::LeftButton};
}

void PaintBox1MouseMove(int w, Qt::MouseButtons shift, int x, int y)
{
    if (!controls || !inUse(w) || w != drag.DragWindow)
        return;
    const bool left = shift.testFlag(Qt::LeftButton);
    const bool other = shift.testFlag(Qt::RightButton) || shift.testFlag(Qt::MiddleButton);
    if (!((left && drag.ClickPending) || other))
        return;
    const int dx = x - drag.DragX;
    const int dy = y - drag.DragY;
    if (dx == 0 && dy == 0 && drag.DragAxis == DragRecord::Undecided)
        return;
    if (drag.DragAxis == DragRecord::Undecided &&
        (std::abs(dx) > DRAG_DEAD_ZONE || std::abs(dy) > DRAG_DEAD_ZONE)) {
        drag.DragAxis = std::abs(dx) > std::abs(dy) ? DragRecord::Horizontal : DragRecord::Vertical;
        drag.DragMoved = true;
    }
    if (left) {
        if (drag.DragAxis == DragRecord::Horizontal)
            pan(w, dx);
        else if (drag.DragAxis == DragRecord::Vertical)
            shiftHeight(w, dy);
    } else if (drag.DragAxis == DragRecord::Horizontal) {
        compress(w, dx);
    }
}

void PaintBox1MouseUp(int w, Qt::MouseButton button, Qt::MouseButtons, int x, int y)
{
    const bool click = controls && button == Qt::LeftButton && drag.ClickPending &&
                       !drag.DragMoved && w == drag.DragWindow && inUse(w) &&
                       WinInfo[w].SamplesPerPixel == 1;
    drag.ClickPending = false;
    if (!click)
        return;
    if (CursorWindow != -1 && CursorWindow != drag.DragWindow)
        controls->repaint(CursorWindow);
    removeCursor();
    const QSize size = controls->surfaceSize(w);
    if (x > PLOT_LEFT && x < size.width() - PLOT_MARGIN_RIGHT && y > HB_TOP &&
        y < size.height() - LABEL_BAND) {
        const int i = x - PLOT_LEFT + firstVisibleSample(w);
        if (i < DataInfo[WinInfo[w].DataNo].Ex_count) {
            CursorIndex = i;
            CursorWindow = drag.DragWindow;
        }
    }
    controls->repaint(w);
}

void PaintBox1DblClick(int w)
{
    if (!controls || !inUse(w) || WinInfo[w].Offset == 0)
        return;
    WinInfo[w].Offset = 0;
    controls->repaint(w);
}

void ScrollBar1Change(int w, int position)
{
    // A free window has nothing to scroll: closing windows moves their bars back to 0.
    if (!controls || !inUse(w))
        return;
    WINDOW_INFO_TYPE &win = WinInfo[w];
    const int delta = win.LastPos == -1 ? position : position - win.LastPos;
    if (win.SamplesPerPixel != 1 && win.LastPos != -1 && std::abs(delta) < win.SamplesPerPixel)
        return;
    if (CursorWindow == w)
        removeCursor();
    controls->pan(w);
    win.LastPos = position;
    if (!interlockMoving && !win.LinkHold)
        passOn(w, position);
}

void CHLinkCheckBoxClick(bool checked)
{
    for (int w = 0; w < SLOT_COUNT; ++w) {
        WinInfo[w].LinkHold = !checked;
        if (checked)
            WinInfo[w].LinkBase = controls ? controls->scrollPosition(w) : 0;
    }
}

} // namespace interaction

bool hasReadout(int w, int i)
{
    return inUse(w) && i >= 0 && i < DataInfo[WinInfo[w].DataNo].Ex_count;
}

ReadoutTexts readoutTexts(int w, int i, const QLocale &locale)
{
    ReadoutTexts t;
    const int slot = WinInfo[w].DataNo;
    const SAMPLE_TYPE &sample = SampleData[slot][i];
    // The same clock time as the plot's time labels.
    t.caption = QStringLiteral("[%1]").arg(w + 1) +
                clockTimeText(DataInfo[slot].Log_start + sample.Time, 0, locale);
    if (sample.Status & STATUS_BLANK)
        return t;
    if (sample.Status != 0) {
        for (int k = 0; k < 3; ++k)
            t.labels[k] = QStringLiteral("*****[mM]");
        t.labels[3] = QStringLiteral("*****[%]");
        return t;
    }
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    auto field = [&](double v, int width, int decimals) {
        return plain.toString(v, 'f', decimals).rightJustified(width, QLatin1Char(' '));
    };
    for (int k = 0; k < 3; ++k)
        t.labels[k] = field(sample.Nirs[k], 6, 4) + QStringLiteral("[mM]");
    t.labels[3] = field(static_cast<double>(sample.Nirs[3]) * 100, 5, 1) + QStringLiteral("[%]");
    return t;
}
