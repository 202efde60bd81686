// The graph windows' widgets under the interaction handlers: their scroll bars and drawing
// surfaces as InteractionControls, their mouse events routed to the handlers, the readout
// panel filled.
#pragma once

#include "display/interaction.h"
#include "display/trendplot.h"

#include <functional>

class QGroupBox;
class QLabel;

// InteractionControls on the controls bound in WinInfo.
class WinInfoControls : public InteractionControls
{
public:
    QSize surfaceSize(int w) const override;
    bool panelVisible(int w) const override;
    bool scrollVisible(int w) const override;
    int scrollPosition(int w) const override;
    int scrollMaximum(int w) const override;
    void setScrollPosition(int w, int position) override;
    void setScrollSteps(int w, int small, int large) override;
    void repaint(int w) override;
    // Moves the picture where that shows the new view exactly (see display/panview.h).
    void pan(int w) override;
};

// The controls the paint of window w reads.
using ViewControls = std::function<TrendPlotControls(int w)>;

// Makes the handlers act on the controls bound in WinInfo and routes the mouse events of
// every WinInfo[w].PaintBox to them. Call once the references are bound; the scroll bars'
// changes are the main window's to pass to interaction::ScrollBar1Change. viewOf gives the
// controls each window's paint reads; without it a pan repaints the whole surface.
void attachInteraction(ViewControls viewOf = {});

// Readout update: fills and shows box and labels (OXHb, DXHb, TOHb, StO2) from sample i of
// window w; nothing when hasReadout(w, i) is false.
void showReadout(QGroupBox *box, QLabel *const labels[4], int w, int i, const QLocale &locale);
