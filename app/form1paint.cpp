// Painting a graph window's drawing surface and keeping the readout panel in step with it.
#include "app/form1.h"
#include "app/graphwindow.h"
#include "app/measurepanel.h"
#include "display/displaystate.h"
#include "display/interactionwidgets.h"
#include "display/panview.h"
#include "display/trendplot.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

TrendPlotControls Form1::viewControls(int w) const
{
    const WINDOW_INFO_TYPE &wi = WinInfo[w];
    TrendPlotControls controls;
    controls.ampIndex = std::max(0, AmpComboBox->currentIndex());
    controls.sensorIndex = std::max(0, SensorComboBox->currentIndex());
    controls.scrollVisible = !wi.ScrollBar->isHidden();
    controls.scrollPosition = wi.ScrollBar->value();
    controls.locale = QLocale();
    return controls;
}

void Form1::paintGraph(int w, QPainter &painter, const QRegion &region)
{
    const WINDOW_INFO_TYPE &wi = WinInfo[w];
    TrendPlotControls controls = viewControls(w);
    const QSize size = wi.PaintBox->size();
    // (QRegion::contains(QRect) only asks for an overlap.)
    const bool whole = (QRegion(QRect(QPoint(0, 0), size)) - region).isEmpty();
    painter.setFont(wi.PaintBox->font());
    const QColor white = wi.PaintBox->palette().color(QPalette::Window);
    TrendPlotResult result;
    // Parts are painted through images of whole device pixels only.
    const qreal ratio = wi.PaintBox->devicePixelRatioF();
    const QList<QRect> apart =
        whole || ratio != std::floor(ratio) ? QList<QRect>() : PaintBox::rectsApart(region);
    if (apart.isEmpty()) {
        if (!whole)
            controls.region = region;
        painter.fillRect(region.boundingRect(), white);
        result = PaintBox1Paint(painter, size, w, controls);
    }
    for (const QRect &r : apart)
        result = PaintBox1PaintPart(painter, size, w, controls, r, white);
    // A part painted over a picture of another view leaves two views side by side.
    if (!notePainted(w, size, controls, whole))
        wi.PaintBox->update();
    if (result.readout == ReadoutRequest::Show)
        fillReadout(w, result.sampleIndex);
    else if (result.readout == ReadoutRequest::Hide)
        ReadoutGroupBox->hide();
    // The cursor and the view reach the panel through the paint they lead to.
    m_measure->refresh();
}

void Form1::fillReadout(int w, int sampleIndex)
{
    QLabel *const labels[SERIES_COUNT] = {OXHbLabel, DXHbLabel, TOHbLabel, STO2Label};
    showReadout(ReadoutGroupBox, labels, w, sampleIndex, QLocale());
}
