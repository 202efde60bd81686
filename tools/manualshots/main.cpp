// manualshots: takes the user manual's screenshots from the real windows, filled with made-up
// recordings. Build-time tool: manualshots OUTPUT_DIR (PNG files land in OUTPUT_DIR/images).
#include "app/about.h"
#include "app/form1.h"
#include "app/measurepanel.h"
#include "device/conditionsettings.h"
#include "device/connect/form3.h"
#include "device/packetdecoder.h"
#include "sim/scriptedprompts.h"
#include "sim/sensormodel.h"
#include "sim/simulatedcentral.h"
#include "tools/manualshots/samplefiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWindow>
#include <functional>

namespace {

// Shared stream for every message to stderr.
QTextStream err(stderr);

// Renders the widget into a pixmap and saves it under name; the format follows the .png suffix. On
// failure it reports and returns false, and main goes on with the remaining pictures.
bool save(QWidget *widget, const QString &dir, const char *name)
{
    const QString path = QDir(dir).filePath(QLatin1String(name));
    if (!widget->grab().save(path)) {
        err << "manualshots: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// Runs events until done() holds or ms have passed; true when it holds. (A build-time tool:
// the test library is not needed for this.)
bool waitFor(const std::function<bool()> &done, int ms)
{
    // done() is tested before the deadline, so a condition that already holds returns true even
    // with ms = 0.
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each turn runs events for at most 10 ms, so the deadline is checked often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits up to 5 s for the native window to exist and be exposed before anything is grabbed or
// clicked.
bool waitExposed(QWidget *widget)
{
    return waitFor(
        [widget] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }, 5000);
}

// One mouse event at pos on widget, delivered at once.
void mouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
           Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {})
{
    // The global position comes from mapToGlobal, so the local and screen positions describe the
    // same point.
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, held,
                      modifiers);
    // sendEvent delivers the event at once, without going through the event queue.
    QCoreApplication::sendEvent(widget, &event);
}

// A left click at pos, as a mouse press and release on widget.
void click(QWidget *widget, QPoint pos)
{
    mouse(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Looks up a descendant by object name. A missing control is fatal, because the pictures could not
// show what they should.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("manualshots: control %s missing", name);
    return w;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        err << "usage: manualshots OUTPUT_DIR\n";
        return 2;
    }
    const QString out = QDir(app.arguments()[1]).filePath(QStringLiteral("images"));
    // The temporary directory holds the settings file and the CSV recordings and is removed when
    // it goes out of scope.
    QTemporaryDir work;
    if (!QDir().mkpath(out) || !work.isValid()) {
        err << "manualshots: cannot make " << out << "\n";
        return 1;
    }
    // Two made-up recordings: walk keeps SampleRecording's defaults apart from its events and
    // errors, and rest has its own serial, shape, count and startMinute.
    SampleRecording walk;
    walk.events = {1200, 2100};
    walk.errors = {2500};
    SampleRecording rest;
    rest.serial = QStringLiteral("A00124");
    rest.shape = 1;
    rest.count = 2400;
    rest.startMinute = 4;
    ScriptedPrompts prompts;
    Form1 form(prompts, prompts, work.filePath(QStringLiteral("Keldra_data_viewer.ini")));
    Form2 about(&form);
    form.show();
    form.resize(1024, 640);
    if (!waitExposed(&form))
        return 1;
    // The recordings are entered only after the window is exposed.
    enterSampleRecording(walk, work.filePath(QStringLiteral("walk.csv")));
    enterSampleRecording(rest, work.filePath(QStringLiteral("rest.csv")));
    child<QCheckBox>(&form, "Region1Data1CheckBox")->setChecked(true);
    child<QCheckBox>(&form, "Region1Data2CheckBox")->setChecked(true);
    auto *sensor = child<QComboBox>(&form, "SensorComboBox");
    sensor->setCurrentIndex(1);
    // After the index is set, the change handler is called directly.
    form.SensorComboBoxChange();
    QApplication::processEvents();
    child<QScrollBar>(&form, "ScrollBar1")->setValue(900);
    QWidget *surface = child<QWidget>(&form, "PaintBox1");
    click(surface, QPoint(surface->width() / 2, 60));
    QApplication::processEvents();
    // ScriptedPrompts records what the viewer said during setup; any message stops the run with
    // status 1 instead of saving pictures.
    if (!prompts.messages().isEmpty()) {
        err << "manualshots: the viewer said " << prompts.messages().join(" / ") << "\n";
        return 1;
    }
    // save() is called before "&& ok", so each later picture is still taken after a failure and ok
    // stays false.
    bool ok = save(&form, out, "main-window.png");
    ok = save(child<QWidget>(&form, "Graph1Panel"), out, "graph-window.png") && ok;
    about.show();
    ok = save(&about, out, "about.png") && ok;
    about.hide();

    // The Connect dialog after a scan that found two paired sensors.
    SimulatedCentral ble;
    // The second sensor's serial is the same as the rest recording's.
    SensorModel first(QStringLiteral("A00123")), second(QStringLiteral("A00124"));
    ble.addSensor(&first);
    ble.addSensor(&second);
    PacketDecoder decoder;
    MemoryConditionSettings conditions;
    conditions.values = {{QStringLiteral("Rate"), 1},
                         {QStringLiteral("Thick"), 35},
                         {QStringLiteral("RangeA"), 1},
                         {QStringLiteral("RangeG"), 2},
                         {QStringLiteral("AutoOff"), 2}};
    Form3 connect(ble, decoder, prompts, conditions, &form);
    connect.show();
    // Clicks Button1, then polls for up to 10 s until the combo box lists both simulated sensors.
    child<QPushButton>(&connect, "Button1")->click();
    auto *devices = child<QComboBox>(&connect, "ComboBox1");
    if (!waitFor([&] { return devices->count() == 2; }, 10000)) {
        err << "manualshots: the simulated scan found no sensors\n";
        return 1;
    }
    ok = save(&connect, out, "connect.png") && ok;
    connect.hide();

    // The Measure panel under the graphs with a span dragged over window [1], then its table
    // of event intervals.
    form.resize(1024, 960);
    form.M1->trigger();
    QApplication::processEvents();
    form.resizeDocks({form.measurePanel()}, {400}, Qt::Vertical);
    QApplication::processEvents();
    // A Shift drag at y = 80: press at a quarter of the width, move to half with the left button
    // held, release at three quarters.
    const int y = 80;
    mouse(surface, QEvent::MouseButtonPress, QPoint(surface->width() / 4, y), Qt::LeftButton,
          Qt::LeftButton, Qt::ShiftModifier);
    mouse(surface, QEvent::MouseMove, QPoint(surface->width() / 2, y), Qt::NoButton, Qt::LeftButton,
          Qt::ShiftModifier);
    mouse(surface, QEvent::MouseButtonRelease, QPoint(surface->width() * 3 / 4, y), Qt::LeftButton,
          Qt::NoButton, Qt::ShiftModifier);
    QApplication::processEvents();
    ok = save(&form, out, "measure.png") && ok;
    child<QTabWidget>(&form, "MeasureTabs")->setCurrentIndex(1);
    QApplication::processEvents();
    ok = save(form.measurePanel(), out, "intervals.png") && ok;
    // The exit status is 1 when any picture failed to save.
    form.close();
    return ok ? 0 : 1;
}
