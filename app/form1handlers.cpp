// Wiring of the main window's controls and menus to their handlers, and the handlers of the
// menu commands and view controls.
#include "app/about.h"
#include "app/conditionini.h"
#include "app/form1.h"
#include "app/graphwindow.h"
#include "app/help.h"
#include "device/ble/platformcentral.h"
#include "device/connect/form3.h"
#include "device/packetdecoder.h"
#include "display/displaystate.h"
#include "display/interaction.h"
#include "display/printing.h"
#include "export/exportcommands.h"
#include "files/namedfiles.h"
#include "files/reader.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

// Each lambda captures its own slot or series index, so one handler serves all four windows or
// series. Handlers that take an index receive it from the capture, not from the sender.
void Form1::connectHandlers()
{
    // A check box runs its handler whenever its state changes, by the user or the program;
    // a list only when the user picks an item; a scroll bar on every real change of position.
    for (int k = 0; k < SERIES_COUNT; ++k)
        connect(dataCheckBox(k), &QCheckBox::toggled, this, [this, k] { Region1CheckBoxClick(k); });
    connect(AveComboBox, &QComboBox::activated, this, &Form1::AveComboBoxChange);
    connect(AmpComboBox, &QComboBox::activated, this, &Form1::AmpComboBoxChange);
    connect(SensorComboBox, &QComboBox::activated, this, &Form1::SensorComboBoxChange);
    for (QToolButton *button : {SpeedButton1, SpeedButton2}) {
        // The tag is read once, here, from the button's dynamic property. A missing property reads
        // as 0. SpeedButton1Click compares it with ArrangeMode.
        const int tag = button->property("tag").toInt();
        connect(button, &QToolButton::clicked, this, [this, tag] { SpeedButton1Click(tag); });
    }
    // The four arrays are read with the same index w, so their n-th entries must belong to the
    // same window.
    GraphPanel *const panels[] = {Graph1Panel, Graph2Panel, Graph3Panel, Graph4Panel};
    PaintBox *const boxes[] = {PaintBox1, PaintBox2, PaintBox3, PaintBox4};
    QScrollBar *const bars[] = {ScrollBar1, ScrollBar2, ScrollBar3, ScrollBar4};
    QCheckBox *const checks[] = {CH1CheckBox, CH2CheckBox, CH3CheckBox, CH4CheckBox};
    for (int w = 0; w < SLOT_COUNT; ++w) {
        // Assigning replaces any earlier callback. GraphPanel calls it only after it has placed
        // its children at the new size.
        panels[w]->onResize = [this, w] { Graph1PanelResize(w); };
        boxes[w]->onPaint = [this, w](QPainter &painter, const QRegion &region) {
            paintGraph(w, painter, region);
        };
        connect(bars[w], &QScrollBar::valueChanged, this, [this, w] { ScrollBar1Change(w); });
        connect(checks[w], &QCheckBox::toggled, this, [this, w] { CH1CheckBoxClick(w); });
        connect(closeButton(w), &QToolButton::clicked, this,
                [this, w] { Graph1SpeedButtonClick(w); });
    }
    Panel1->onResize = [this] { FormResize(); };

    connect(CHLinkCheckBox, &QCheckBox::toggled, this,
            [](bool on) { interaction::CHLinkCheckBoxClick(on); });

    connect(O1, &QAction::triggered, this, &Form1::O1Click);
    connect(L1, &QAction::triggered, this, &Form1::L1Click);
    connect(C1, &QAction::triggered, this, &Form1::C1Click);
    connect(U1, &QAction::triggered, this, &Form1::U1Click);
    connect(P1, &QAction::triggered, this, &Form1::P1Click);
    connect(E2, &QAction::triggered, this, &Form1::E2Click);
    QAction *const exportWindows[] = {E3, E4, E5, E6};
    for (int w = 0; w < SLOT_COUNT; ++w)
        connect(exportWindows[w], &QAction::triggered, this, [this, w] { E3Click(w); });
    // A window's item is enabled while the window shows a recording.
    connect(E1, &QMenu::aboutToShow, this, [this] {
        // The list is rebuilt on each showing, so the items reflect the windows as they are when
        // the menu opens.
        QAction *const items[] = {E3, E4, E5, E6};
        for (int w = 0; w < SLOT_COUNT; ++w)
            items[w]->setEnabled(CanExportWindow(w));
    });
    connect(X1, &QAction::triggered, this, &Form1::X1Click);
    connect(I1, &QAction::triggered, this, &Form1::I1Click);
    connect(H2, &QAction::triggered, this, &Form1::H2Click);
    connect(A1, &QAction::triggered, this, &Form1::A1Click);
}

void Form1::O1Click()
{
    OpenMeasurementFile(m_prompts);
}

void Form1::openFiles(const QStringList &names)
{
    // Builds the batch from the names and hands it to the overload that controls painting and the
    // status bar while the files are read.
    NamedFilesOpen files(names);
    openFiles(files);
}

namespace {

// The prompts of a batch of named files whose graph area paints only at the end: before a
// message box, it paints what is entered so far, as the box's own events repaint the window.
class PaintingBeforeMessages : public Prompts
{
public:
    // Holds references only. It lives on the stack inside openFiles, so both referents outlive it.
    PaintingBeforeMessages(Prompts &prompts, QWidget &area) : m_prompts(prompts), m_area(area) {}
    void notice(const QString &text) override
    {
        // Updates are switched back on before every message and never switched off again here.
        // From the first message on, later files paint as they arrive.
        m_area.setUpdatesEnabled(true);
        m_prompts.notice(text);
    }
    void error(const QString &text) override
    {
        m_area.setUpdatesEnabled(true);
        m_prompts.error(text);
    }
    bool caution(const QString &text) override
    {
        m_area.setUpdatesEnabled(true);
        return m_prompts.caution(text);
    }
    void platformError(const QString &text) override
    {
        m_area.setUpdatesEnabled(true);
        m_prompts.platformError(text);
    }
    // File dialogs pass straight through and leave updates as they were.
    QString openFileName(const FileDialogSpec &dialog) override
    {
        return m_prompts.openFileName(dialog);
    }
    QString saveFileName(const FileDialogSpec &dialog) override
    {
        return m_prompts.saveFileName(dialog);
    }
    void beep() override { m_prompts.beep(); }
    void setBusy(bool busy) override { m_prompts.setBusy(busy); }

private:
    Prompts &m_prompts;
    QWidget &m_area;
};

} // namespace

void Form1::openFiles(NamedFilesOpen &files)
{
    // Order matters: busy first, painting held back, files read, and only then painting restored
    // and busy cleared. Painting is held back, so each file does not redraw the windows on its
    // own.
    m_prompts.setBusy(true);
    Panel1->setUpdatesEnabled(false);
    PaintingBeforeMessages prompts(m_prompts, *Panel1);
    files.enter(prompts, [this, &files](int i) {
        StatusBar1->showMessage(
            QStringLiteral("Reading %1...").arg(QFileInfo(files.name(i)).fileName()));
        // repaint() paints immediately, because control does not return to the event loop while
        // the files are read.
        StatusBar1->repaint();
    });
    StatusBar1->clearMessage();
    // Re-enabling updates makes the area repaint once, with everything that was entered.
    Panel1->setUpdatesEnabled(true);
    m_prompts.setBusy(false);
}

// Non-local URLs are dropped; the result is empty when no dropped item is a local file.
QStringList Form1::localFiles(const QList<QUrl> &urls)
{
    QStringList names;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    }
    return names;
}

void Form1::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag that carries no local file is not accepted, so no drop follows for it.
    if (event->mimeData()->hasUrls() && !localFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event)
{
    const QStringList names = localFiles(event->mimeData()->urls());
    if (names.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: a message box must not run inside the drag's own loop.
    QTimer::singleShot(0, this, [this, names] { openFiles(names); });
}

void Form1::C1Click()
{
    // The dialog is created on first use and then reused. m_ownConnect owns it; m_connect is only
    // the pointer that is called.
    if (!m_connect) {
        m_ownConnect = std::make_unique<Form3>(*createPlatformCentral(this), *m_decoder, m_prompts,
                                               *m_conditions, this);
        m_connect = m_ownConnect.get();
    }
    m_connect->exec();
}

void Form1::U1Click()
{
    PrinterSetup(CurrentPrintSettings(), SystemPrintQueues(), m_printPrompts);
}

void Form1::P1Click()
{
    PrintWindow(this, menuBar(), CurrentPrintSettings(), SystemPrintQueues(), m_prompts);
}

void Form1::E2Click()
{
    ExportPictureCommand(this, menuBar(), m_prompts);
}

void Form1::E3Click(int w)
{
    // The progress in the status bar, over the device type, which comes back afterwards.
    int shown = -1;
    // done is a fraction; for example, 0.237 gives 23 %. Calls that land on the percentage already
    // shown return early, so the bar is repainted at most once per percent step.
    ExportWindowCommand(w, m_prompts, [this, &shown](double done) {
        const int percent = int(done * 100);
        if (percent == shown)
            return;
        shown = percent;
        StatusBar1->showMessage(QStringLiteral("Exporting... %1 %").arg(percent));
        // The export runs without returning to the event loop, so the message is painted at once.
        StatusBar1->repaint();
    });
    StatusBar1->clearMessage();
}

void Form1::H2Click()
{
    help::H2Click(m_prompts);
}

void Form1::A1Click()
{
    // Created once with this window as parent; later clicks reuse the same dialog.
    if (!m_about)
        m_about = new Form2(this);
    about::A1Click(m_about);
}

void Form1::X1Click()
{
    close();
}

void Form1::repaintWindowsInUse()
{
    // DataNo -1 marks a window without a recording; only windows that show one are repainted.
    for (const WINDOW_INFO_TYPE &wi : WinInfo) {
        if (wi.DataNo != -1)
            wi.PaintBox->update();
    }
}

// The index is unused: any channel toggle re-lays out all four windows.
void Form1::CH1CheckBoxClick(int)
{
    GetSettings();
}

void Form1::Region1CheckBoxClick(int)
{
    GetSettings();
    // GetSettings changes which series are visible without resizing the windows, so the windows
    // are asked to repaint.
    repaintWindowsInUse();
}

void Form1::SpeedButton1Click(int tag)
{
    // Clicking the mode already in force does nothing, so no re-layout takes place.
    if (tag == ArrangeMode)
        return;
    ArrangeMode = tag;
    GetSettings();
}

void Form1::AveComboBoxChange()
{
    // The averages are recalculated first; update() only schedules the paint, so the paint sees
    // the new values.
    CalcAverageData(-1);
    repaintWindowsInUse();
}

void Form1::AmpComboBoxChange()
{
    // paintGraph reads this list's index through viewControls at paint time, so a repaint is all
    // that is needed.
    repaintWindowsInUse();
}

void Form1::SensorComboBoxChange()
{
    repaintWindowsInUse();
}

void Form1::ScrollBar1Change(int w)
{
    // The position is read from the bar itself rather than from the signal's argument.
    interaction::ScrollBar1Change(w, WinInfo[w].ScrollBar->value());
}
