// Panning a graph window by moving its picture: when the first visible sample moves by whole
// pixel columns and nothing else changed, the columns between the plot's edge zones keep
// their pixels, moved by as many columns, and only the edge zones and the columns uncovered
// are painted afresh. Each window's record of what its surface holds decides whether that is
// safe; any doubt paints the whole surface.
#pragma once

#include "display/trendplot.h"

#include <QRect>
#include <QRegion>
#include <QSize>
#include <cstdint>

class QFont;

// How a pan of one window reaches its surface.
struct PanStep
{
    bool move = false; // false: paint the whole surface
    int dx = 0;        // pixels the moved rectangle's content goes right (negative: left)
    QRect moved;       // the rectangle whose pixels move
    QRegion repaint;   // what is painted afresh afterwards: everything the move does not fill
};

// Window w's surface of size, with the surface font, shows the view of controls after a pan
// from the view it held: the step that brings it there. On a move, the record takes the new
// view at once; otherwise it is dropped until the next paint of the whole surface.
// pixelRatio: the surface's device pixels per pixel (a move needs a whole number).
PanStep planPan(int w, const QSize &size, const QFont &font, const TrendPlotControls &controls,
                double pixelRatio);

// A paint of window w's surface of size at the view of controls: whole if it covered the
// whole surface. Returns false when a partial paint met a surface that
// held another view: the surface then mixes two views and must be painted whole.
bool notePainted(int w, const QSize &size, const TrendPlotControls &controls, bool whole);

// Forgets what window w's surface holds (every window when w is -1).
void forgetPicture(int w);
