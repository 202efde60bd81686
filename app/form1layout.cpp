// The graph windows on the main window's controls: laying out the shown windows, their
// scroll ranges, applying the release of one window or of all (Close All) and the view reset.
#include "app/form1.h"
#include "app/graphwindow.h"
#include "display/displaystate.h"
#include "display/layout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

void Form1::GetSettings()
{
    for (int k = 0; k < SERIES_COUNT; ++k) {
        DataVisible[k] = dataCheckBox(k)->isChecked();
        readoutLabel(k)->setVisible(DataVisible[k]);
    }
    bool checked[SLOT_COUNT];
    for (int w = 0; w < SLOT_COUNT; ++w) {
        QWidget *panel = WinInfo[w].Panel;
        checked[w] = WinInfo[w].CHCheckBox->isChecked();
        if (checked[w]) {
            panel->setVisible(true);
        } else {
            panel->hide();
            panel->setGeometry(HIDDEN_PANEL_RECT);
        }
    }
    const GraphArrangement a = arrangeGraphs(checked, ArrangeMode, Panel1->size());
    if (a.shownCount == 0)
        return;
    ArrangeGroupBox->setVisible(a.arrangeVisible);
    for (int w = 0; w < SLOT_COUNT; ++w) {
        if (a.shown[w])
            WinInfo[w].Panel->setGeometry(a.place[w]);
    }
}

void Form1::Graph1PanelResize(int w)
{
    WINDOW_INFO_TYPE &wi = WinInfo[w];
    if (wi.Panel->isHidden() || wi.DataNo == -1)
        return;
    QScrollBar *bar = wi.ScrollBar;
    const ScrollRange current{!bar->isHidden(), bar->maximum(), bar->value()};
    const ScrollFit fit =
        fitScrollRange(current, plotWidthOf(wi.PaintBox->width()), DataInfo[wi.DataNo].Ex_count);
    if (fit.changed) {
        if (fit.scroll.visible) {
            bar->setMaximum(fit.scroll.maximum);
            bar->setValue(fit.scroll.position);
            bar->show();
            resetScrollSteps(bar);
        } else {
            freeScrollBar(bar);
        }
        wi.SamplesPerPixel = fit.samplesPerPixel;
        wi.MaxSamplesPerPixel = fit.maxSamplesPerPixel;
        // Back at one sample per pixel, the grid follows at once.
        wi.TimeGrid = CalcTimeGrid(w);
    }
    wi.PaintBox->update();
}

void Form1::moveWindowControls(int to, int from)
{
    const WINDOW_INFO_TYPE &f = WinInfo[from];
    const WINDOW_INFO_TYPE &t = WinInfo[to];
    t.ScrollBar->setMaximum(f.ScrollBar->maximum());
    t.ScrollBar->setValue(f.ScrollBar->value());
    t.ScrollBar->setVisible(!f.ScrollBar->isHidden());
    // The steps follow the compression that moved with the measurement.
    t.ScrollBar->setSingleStep(f.ScrollBar->singleStep());
    t.ScrollBar->setPageStep(f.ScrollBar->pageStep());
    t.CHCheckBox->setVisible(!f.CHCheckBox->isHidden());
    t.CHCheckBox->setChecked(f.CHCheckBox->isChecked());
    t.InfoLabel->setText(f.InfoLabel->text());
}

void Form1::freeWindowControls(int w)
{
    const WINDOW_INFO_TYPE &wi = WinInfo[w];
    freeScrollBar(wi.ScrollBar);
    wi.ScrollBar->setMaximum(0);
    wi.CHCheckBox->setChecked(false);
    wi.CHCheckBox->hide();
    wi.InfoLabel->clear();
}

void Form1::applyRelease(const WindowRelease &r)
{
    if (r.cursorRemoved)
        ReadoutGroupBox->hide();
    if (r.freed != -1)
        freeWindowControls(r.freed);
    if (r.single) {
        CHGroupBox->hide();
        CHLinkCheckBox->setChecked(false);
    }
    if (r.none)
        setStatusText(QString());
    GetSettings();
}

void Form1::Graph1SpeedButtonClick(int w)
{
    const WindowRelease r =
        releaseWindow(w, [this](int to, int from) { moveWindowControls(to, from); });
    if (!r.done)
        return;
    applyRelease(r);
    // The windows from w on now show other recordings, or none; where a window keeps its
    // size (four in two columns), no resize would redraw it.
    for (int k = w; k < SLOT_COUNT; ++k)
        WinInfo[k].PaintBox->update();
}

void Form1::L1Click()
{
    applyRelease(releaseAllWindows([this](int w) { freeWindowControls(w); }));
}

void Form1::I1Click()
{
    for (int w = 0; w < SLOT_COUNT; ++w) {
        WINDOW_INFO_TYPE &wi = WinInfo[w];
        if (wi.Panel->isHidden() || wi.DataNo == -1)
            continue;
        wi.Offset = 0;
        wi.SamplesPerPixel = 1;
        wi.TimeGrid = CalcTimeGrid(w);
        wi.ScrollBar->setValue(0);
        resetScrollSteps(wi.ScrollBar);
        wi.PaintBox->update();
    }
}
