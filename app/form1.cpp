// The main window's own steps: creation, show, size limit, resize and close, and the window
// side of entering a measurement.
#include "app/form1.h"
#include "app/conditionini.h"
#include "app/graphwindow.h"
#include "app/inifile.h"
#include "app/measurepanel.h"
#include "app/settingslocation.h"
#include "app/viewsettings.h"
#include "device/connect/form3.h"
#include "device/packetdecoder.h"
#include "display/displaystate.h"
#include "display/interaction.h"
#include "display/interactionwidgets.h"
#include "display/spankeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

namespace {

// Design client area: 1000 x 569 with the status bar, the controls' places refer to the
// part above it.
constexpr int DESIGN_WIDTH = 1000;
constexpr int DESIGN_HEIGHT = 569;
// Matches the fixed 19 in buildStatusBar. The anchors' design size is therefore 1000 x 550, the
// client area above the bar.
constexpr int STATUS_HEIGHT = 19;

} // namespace

// Members are built in declaration order, so m_ini exists before m_conditions takes a reference to
// it. The placer's function returns the design outer size: 1000 wide, and 569 plus the menu bar's
// height.
Form1::Form1(Prompts &prompts, PrintPrompts &printPrompts, const QString &settingsPath,
             QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_printPrompts(printPrompts),
      m_ini(std::make_unique<IniFile>(settingsPath, prompts)),
      m_decoder(std::make_unique<PacketDecoder>()),
      m_conditions(std::make_unique<IniConditionSettings>(*m_ini)),
      m_anchors(QSize(DESIGN_WIDTH, DESIGN_HEIGHT - STATUS_HEIGHT)),
      m_placer(*this, QSize(MIN_WIDTH, MIN_HEIGHT), [this] {
          return QSize(DESIGN_WIDTH, DESIGN_HEIGHT + menuBar()->sizeHint().height());
      })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("NIRS Data Viewer for Kel-Dra"));
    setFont(viewerFont());
    // Measurement files dropped from a file manager are opened as Open opens them.
    setAcceptDrops(true);
    // The central widget reports each resize, and the anchors then reposition every added control
    // against its new size.
    NotifyingWidget *client = new NotifyingWidget(this);
    client->onResize = [this, client] { m_anchors.apply(client->size()); };
    setCentralWidget(client);
    buildMenus();
    buildTopStrip();
    buildGraphArea();
    buildRightColumn();
    buildStatusBar();
    connectHandlers();
    // Runs after every build step, since it reads the graph controls they create. The Measure
    // panel is made only after it.
    FormCreate();
    m_measure = new MeasurePanel(*this, prompts);
    // Starts at the design size: the client area plus the menu bar.
    resize(DESIGN_WIDTH, DESIGN_HEIGHT + menuBar()->sizeHint().height());
}

Form1::~Form1()
{
    // The panel follows the window's actions and its own visibility: gone before the window's
    // members are, so that hiding it on the way out reaches nothing destroyed.
    delete m_measure;
    m_measure = nullptr;
    // Unregisters the window that FormCreate registered with the store. It also clears WinInfo's
    // pointers to controls that the window's children are about to take down.
    setStoreWindow(nullptr);
    for (WINDOW_INFO_TYPE &wi : WinInfo) {
        wi.Panel = wi.PaintBox = nullptr;
        wi.ScrollBar = nullptr;
        wi.CHCheckBox = nullptr;
        wi.InfoLabel = nullptr;
    }
}

QString Form1::settingsFilePath()
{
#ifdef KELDRA_PACKAGED
    // perUser is fixed at compile time by the packaging macro, and is passed on with the
    // executable's path and the configuration folder.
    constexpr bool perUser = true;
#else
    constexpr bool perUser = false;
#endif
    return settingsPathFor(QCoreApplication::applicationFilePath(),
                           QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                           perUser);
}

QFont Form1::viewerFont()
{
    // Falls back to the system's general font where the named family is missing. Either font ends
    // up at 8 points.
    QFont font = QFontDatabase::families().contains(QStringLiteral("Tahoma"))
                     ? QFont(QStringLiteral("Tahoma"))
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

// k must be 0..3, in series order, and is not range-checked. The other lookups follow the same
// rule for their kinds.
QCheckBox *Form1::dataCheckBox(int k) const
{
    QCheckBox *const boxes[] = {Region1Data1CheckBox, Region1Data2CheckBox, Region1Data3CheckBox,
                                Region1Data4CheckBox};
    return boxes[k];
}

QLabel *Form1::dataLabel(int k) const
{
    QLabel *const labels[] = {Region1Data1Label, Region1Data2Label, Region1Data3Label,
                              Region1Data4Label};
    return labels[k];
}

QLabel *Form1::readoutLabel(int k) const
{
    QLabel *const labels[] = {OXHbLabel, DXHbLabel, TOHbLabel, STO2Label};
    return labels[k];
}

QToolButton *Form1::closeButton(int w) const
{
    QToolButton *const buttons[] = {Graph1SpeedButton, Graph2SpeedButton, Graph3SpeedButton,
                                    Graph4SpeedButton};
    return buttons[w];
}

QString Form1::statusText() const
{
    // m_statusLabel is set in buildStatusBar and is null until then.
    return m_statusLabel->text();
}

void Form1::FormCreate()
{
    // The store and the display state are reset before any window slot is wired.
    ResetStore();
    ResetDisplayState();
    GraphPanel *const panels[] = {Graph1Panel, Graph2Panel, Graph3Panel, Graph4Panel};
    PaintBox *const boxes[] = {PaintBox1, PaintBox2, PaintBox3, PaintBox4};
    QScrollBar *const bars[] = {ScrollBar1, ScrollBar2, ScrollBar3, ScrollBar4};
    QCheckBox *const checks[] = {CH1CheckBox, CH2CheckBox, CH3CheckBox, CH4CheckBox};
    QLabel *const infos[] = {Graph1InfoLabel, Graph2InfoLabel, Graph3InfoLabel, Graph4InfoLabel};
    // Slot w receives graph window w+1's controls. Each panel and its check box start hidden.
    for (int w = 0; w < SLOT_COUNT; ++w) {
        WINDOW_INFO_TYPE &wi = WinInfo[w];
        wi.Panel = panels[w];
        wi.PaintBox = boxes[w];
        wi.ScrollBar = bars[w];
        wi.CHCheckBox = checks[w];
        wi.InfoLabel = infos[w];
        wi.Panel->hide();
        wi.CHCheckBox->hide();
    }
    // Registered only after WinInfo is filled, since StoreWindow calls such as setInfoLabel index
    // it.
    setStoreWindow(this);
    interaction::ResetInteraction();
    // The interaction reads a window's controls through viewControls each time it needs them.
    attachInteraction([this](int w) { return viewControls(w); });
    attachSpanGestures();
}

void Form1::setVisible(bool visible)
{
    // Only the change from hidden to visible creates the platform window and restores the
    // settings. Hides and repeated shows skip this.
    if (visible && !isVisible()) {
        // The platform window first, so that the frame's size is known to the show step
        // where the platform knows it before the window is mapped.
        create();
        FormShow();
    }
    QMainWindow::setVisible(visible);
    // The size limit is applied after every show or hide, once the base class has acted.
    m_placer.applySizeLimit();
}

void Form1::FormShow()
{
    IniBatch settings(*m_ini); // the settings file is read once for the whole step
    // The saved place is applied first, then the view settings go onto the controls.
    m_placer.place(readFormPlace(*m_ini));
    const ViewSettings s = readViewSettings(*m_ini);
    AmpComboBox->setCurrentIndex(s.amp);
    AveComboBox->setCurrentIndex(s.ave);
    SensorComboBox->setCurrentIndex(s.sensor);
    for (int k = 0; k < SERIES_COUNT; ++k)
        dataCheckBox(k)->setChecked(s.check[k]);
    for (int k = 0; k < SERIES_COUNT; ++k)
        DataColor[k] = dataLabel(k)->palette().color(QPalette::WindowText);
    m_measure->restore(readMeasureSettings(*m_ini));
}

bool Form1::FormCanResize(QSize &newSize)
{
    // Each dimension is raised separately: 900 x 700 becomes 1024 x 700.
    newSize = newSize.expandedTo(QSize(MIN_WIDTH, MIN_HEIGHT));
    return true;
}

void Form1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The limit is applied again after every move, as after every show.
    m_placer.applySizeLimit();
}

void Form1::changeEvent(QEvent *event)
{
    // Maximised or minimised by the operator: the restored place is no longer to be fitted.
    if (event->type() == QEvent::WindowStateChange)
        m_placer.stop();
    QMainWindow::changeEvent(event);
}

void Form1::FormResize()
{
    GetSettings();
}

void Form1::closeEvent(QCloseEvent *event)
{
    FormClose();
    // The close goes ahead even when FormClose could not write the settings.
    event->accept();
}

void Form1::FormClose()
{
    IniBatch settings(*m_ini); // ... and written once, when the step ends
    // Stored in device pixels, as the screen counts them.
    const QRect frame = m_placer.frameToStore();
    FormPlace place;
    place.top = frame.top();
    place.left = frame.left();
    place.width = frame.width();
    place.height = frame.height();
    // A refused write stops here, so the view and Measure settings are not attempted. The batch
    // still ends when `settings` goes out of scope.
    if (!writeFormPlace(*m_ini, place))
        return;
    ViewSettings s;
    s.amp = AmpComboBox->currentIndex();
    s.ave = AveComboBox->currentIndex();
    s.sensor = SensorComboBox->currentIndex();
    for (int k = 0; k < SERIES_COUNT; ++k)
        s.check[k] = dataCheckBox(k)->isChecked();
    // Measure settings are written only when the view settings were written.
    if (writeViewSettings(*m_ini, s))
        m_measure->writeSettings(*m_ini);
}

int Form1::averagingIndex() const
{
    // currentIndex is -1 while the combo has nothing selected; that case is read as index 0.
    return std::max(0, AveComboBox->currentIndex());
}

void Form1::setInfoLabel(int window, const QString &text)
{
    // window is a WinInfo index from 0 to 3, whose entries FormCreate filled.
    WinInfo[window].InfoLabel->setText(text);
}

void Form1::resetScrollBar(int window)
{
    freeScrollBar(WinInfo[window].ScrollBar);
}

void Form1::setStatusText(const QString &text)
{
    m_statusLabel->setText(text);
}

void Form1::setDispSelectVisible(bool visible)
{
    // The whole Disp. Select group, including the interlock box, shows or hides together.
    CHGroupBox->setVisible(visible);
}

void Form1::setCHCheckBoxVisible(int window, bool visible)
{
    WinInfo[window].CHCheckBox->setVisible(visible);
}

void Form1::checkCHCheckBox(int window)
{
    WinInfo[window].CHCheckBox->setChecked(true);
}

void Form1::uncheckInterlock()
{
    // Clears the interlock box in the Disp. Select group.
    CHLinkCheckBox->setChecked(false);
}
