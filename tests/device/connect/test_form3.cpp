// The Connect dialog through its widgets, offscreen, with simulated sensors: scan, upload,
// save, cancel, set-up, settings and the sensor's misbehaviours.
#include "device/commands.h"
#include "files/writer.h"
#include "tests/device/connect/rig.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

// Each slot builds its own Rig. The Rig constructor resets the store, so every test starts with no
// windows and no enabled slots.
class TestForm3 : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void scanListsPairedSensorsWithPrefix();
    void scanOfExactPrefixAddsEmptyEntry();
    void scanFindsNothing();
    void scanCannotStart();
    void adapterOffMidScan();
    void noFreeSlotEnablesSetOnly();
    void closingRefusedDuringScan();
    void safetyTimerEndsHangingScan();
    void wholeUpload();
    void uploadOfEmptyRecording();
    void saveDialogCancelled();
    void overwriteAnsweredNo();
    void saveFails();
    void lastFreeSlotDisablesUpload();
    void cancelDuringTransfer();
    void connectFailures_data();
    void connectFailures();
    void refusedConnectLosesNothing_data();
    void refusedConnectLosesNothing();
    void set_data();
    void set();
    void settingsFirstUse();
    void settingsStored();
    void spinnerLimits();
    void misbehaviourLoseLink_data();
    void misbehaviourLoseLink();
    void misbehaviourNeverCompleteWrite();
    void misbehaviourGarbageAndEscapes_data();
    void misbehaviourGarbageAndEscapes();
    void reopenAfterUpload();
    void everyMarkIsSavedBeforeTheClear_data();
    void everyMarkIsSavedBeforeTheClear();
};

namespace {

// Builds the save path inside the temporary directory; the name is up.csv unless another is given.
QString savedPath(const QTemporaryDir &dir, const char *name = "up.csv")
{
    return dir.filePath(QLatin1String(name));
}

// Polls Rig::idle for up to five seconds and returns false on timeout, which the callers turn into
// a failure with QVERIFY.
bool waitIdle(Rig &rig)
{
    return QTest::qWaitFor([&] { return rig.idle(); }, 5000);
}

// The samples whose EVENT cell holds "S1" in a measurement file's bytes.
QList<int> markedSamples(const QByteArray &file)
{
    QList<int> out;
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 5; i < lines.size(); ++i) {
        if (lines[i].split(',').value(3) == "S1")
            out << int(i - 5);
    }
    return out;
}

// Puts "S1" into the EVENT cell of sample's line, or takes it out.
bool toggleMark(const QString &path, int sample)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The whole file is read and closed before being rewritten with Truncate, so the edited bytes
    // replace it completely.
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // value() yields an empty line past the end of the file. That line splits into one cell and is
    // refused below, so lines[5 + sample] is only assigned when the line exists.
    QList<QByteArray> cells = lines.value(5 + sample).split(',');
    if (cells.size() < 4)
        return false;
    // An empty cell becomes "S1" and any other content becomes empty, so a sent mark is removed
    // and an absent one is added.
    cells[3] = cells[3].isEmpty() ? "S1" : "";
    lines[5 + sample] = cells.join(',');
    const QByteArray bytes = lines.join('\n');
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The exact notice expected when the read-back of the saved file does not match what was received.
const QString kNotVerified =
    QStringLiteral("The recording was saved but could not be verified. It is still in the sensor.");

} // namespace

void TestForm3::initialState()
{
    Rig rig;
    rig.form->show();
    QCOMPARE(rig.form->windowTitle(), QStringLiteral("Connect"));
    // The dialog has a fixed size of 418 by 270.
    QCOMPARE(rig.form->size(), QSize(418, 270));
    QVERIFY(rig.button("Button1")->isEnabled());
    QCOMPARE(rig.button("Button1")->text(), QStringLiteral("Scan Device"));
    QCOMPARE(rig.button("Button1")->toolTip(), QStringLiteral("Find a connectable device"));
    QVERIFY(!rig.button("Button2")->isEnabled());
    QCOMPARE(rig.button("Button2")->toolTip(),
             QStringLiteral("Upload data from the selected device"));
    QVERIFY(!rig.button("Button3")->isEnabled());
    QCOMPARE(rig.button("Button3")->toolTip(),
             QStringLiteral("Set measurement condition to the selected device"));
    QCOMPARE(rig.button("Button4")->text(), QStringLiteral("Close"));
    QCOMPARE(rig.combo("ComboBox1")->count(), 0);
    QCOMPARE(rig.combo("ComboBox2")->itemText(0), QStringLiteral("0.05s"));
    QCOMPARE(rig.combo("ComboBox2")->itemText(5), QStringLiteral("5.0sec"));
    QCOMPARE(rig.combo("ComboBox3")->itemText(3), QStringLiteral("+/- 16G"));
    QCOMPARE(rig.combo("ComboBox4")->itemText(4), QStringLiteral("+/-2000°/s"));
    QCOMPARE(rig.combo("ComboBox5")->itemText(3), QStringLiteral("1hour"));
    QCOMPARE(rig.child<QLineEdit>("Edit1")->toolTip(), QStringLiteral("Input fat thick"));
    // The progress label and the progress bar stay hidden until an upload starts.
    QVERIFY(!rig.child<QLabel>("Label4")->isVisible());
    QVERIFY(!rig.child<QProgressBar>("ProgressBar1")->isVisible());
    QCOMPARE(rig.child<QLabel>("Label3")->text(), QStringLiteral("Fat Thick[mm]:"));
    // Position 30 is the default thickness. settingsFirstUse shows it as " 3.0mm", so a step is a
    // tenth of a millimetre.
    QCOMPARE(rig.child<UpDown>("UpDown1")->position(), 30);
    // Tab order: device box, Scan Device, ..., Upload, Set, Close, the three range lists.
    QWidget *stops[] = {rig.form->ComboBox1, rig.form->Button1,  rig.form->ComboBox2,
                        rig.form->UpDown1,   rig.form->Edit1,    rig.form->Button2,
                        rig.form->Button3,   rig.form->Button4,  rig.form->ComboBox3,
                        rig.form->ComboBox4, rig.form->ComboBox5};
    // Stops at i + 1 so the last stop has no successor to check.
    for (size_t i = 0; i + 1 < std::size(stops); ++i) {
        QWidget *next = stops[i]->nextInFocusChain();
        // Walks the focus chain past widgets that do not take Tab focus and past widgets that are
        // not direct children of the form. Only the dialog's own controls count as stops.
        while (!(next->focusPolicy() & Qt::TabFocus) || next->parentWidget() != rig.form.get())
            next = next->nextInFocusChain();
        QCOMPARE(next, stops[i + 1]);
    }
}

void TestForm3::scanListsPairedSensorsWithPrefix()
{
    Rig rig;
    rig.addSensor(QStringLiteral("0042"));
    rig.addSensor(QStringLiteral("A7"));
    // An unpaired sensor is never listed, even with the right prefix.
    rig.addSensor(QStringLiteral("0099"))->paired = false;
    // A name without the prefix is never listed either.
    rig.addSensor(QString())->setName(QStringLiteral("Other-1"));
    QVERIFY(rig.showAndScan());
    QComboBox *box = rig.combo("ComboBox1");
    QCOMPARE(box->count(), 2);
    // Entries show the serial alone, without the "Vm731-" prefix.
    QCOMPARE(box->itemText(0), QStringLiteral("0042"));
    QCOMPARE(box->itemText(1), QStringLiteral("A7"));
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(rig.button("Button2")->isEnabled());
    QVERIFY(rig.button("Button3")->isEnabled());
    // A scan that finds sensors shows no message.
    QVERIFY(rig.prompts.messages().isEmpty());
}

void TestForm3::scanOfExactPrefixAddsEmptyEntry()
{
    Rig rig;
    // An empty serial gives a name equal to the prefix, and the scan lists it as an empty entry.
    rig.addSensor(QString());
    QVERIFY(rig.showAndScan());
    QCOMPARE(rig.combo("ComboBox1")->count(), 1);
    QCOMPARE(rig.combo("ComboBox1")->itemText(0), QString());
}

void TestForm3::scanFindsNothing()
{
    Rig rig;
    rig.addSensor(QStringLiteral("0099"))->paired = false;
    QVERIFY(rig.showAndScan());
    QCOMPARE(rig.prompts.messages(), QStringList{"No connectable device found."});
    // When nothing is found, no entry is selected and both Upload and Set stay disabled.
    QCOMPARE(rig.combo("ComboBox1")->currentIndex(), -1);
    QVERIFY(!rig.button("Button2")->isEnabled());
    QVERIFY(!rig.button("Button3")->isEnabled());
}

void TestForm3::scanCannotStart()
{
    Rig rig;
    rig.ble.available = false;
    QVERIFY(rig.showAndScan());
    QCOMPARE(rig.prompts.messages(), QStringList{"BluetoothLE is not available."});
    // When the scan cannot start, the safety timer is never started.
    QVERIFY(!rig.form->session().timer().isActive());
    QVERIFY(!rig.button("Button2")->isEnabled());
}

void TestForm3::adapterOffMidScan()
{
    Rig rig;
    rig.addSensor(QStringLiteral("0042"));
    QVERIFY(rig.showAndScan());
    QVERIFY(rig.button("Button2")->isEnabled());
    // A second scan, and the adapter goes off while it runs.
    rig.ble.discoveryMs = 2000;
    rig.click("Button1");
    // Starting a scan empties the list at once, before anything is found.
    QCOMPARE(rig.combo("ComboBox1")->count(), 0);
    rig.ble.switchOff();
    QTRY_VERIFY(rig.button("Button1")->isEnabled());
    QCOMPARE(rig.prompts.messages(), QStringList{"BluetoothLE is not available."});
    QVERIFY(!rig.form->session().timer().isActive());
    QCOMPARE(rig.combo("ComboBox1")->count(), 0);
    QVERIFY(!rig.button("Button2")->isEnabled());
    QVERIFY(!rig.button("Button3")->isEnabled());
    // Once the failed scan has ended, the dialog may be closed again.
    QVERIFY(rig.form->FormCloseQuery());
    // Switched on again, the next scan finds the sensor.
    rig.ble.available = true;
    rig.ble.discoveryMs = 0;
    rig.click("Button1");
    QTRY_VERIFY(rig.button("Button2")->isEnabled());
    QCOMPARE(rig.combo("ComboBox1")->currentText(), QStringLiteral("0042"));
    // The later successful scan adds no message to the one already shown.
    QCOMPARE(rig.prompts.messages().size(), 1);
}

void TestForm3::noFreeSlotEnablesSetOnly()
{
    Rig rig;
    rig.addSensor(QStringLiteral("0042"));
    // With every slot enabled no slot is free, so Upload stays disabled while Set, which needs no
    // slot, is enabled.
    for (DATA_INFO_TYPE &info : DataInfo)
        info.Enable = true;
    QVERIFY(rig.showAndScan());
    QVERIFY(!rig.button("Button2")->isEnabled());
    QVERIFY(rig.button("Button3")->isEnabled());
}

void TestForm3::closingRefusedDuringScan()
{
    Rig rig;
    rig.addSensor(QStringLiteral("0042"));
    // A 400 ms discovery keeps the scan running while the dialog is asked to close.
    rig.ble.discoveryMs = 400;
    rig.form->show();
    rig.click("Button1");
    QVERIFY(!rig.button("Button1")->isEnabled());
    rig.click("Button4");
    // Both the Close button and close() are refused during the scan, and no settings are written.
    QVERIFY(rig.form->isVisible());
    rig.form->close();
    QVERIFY(rig.form->isVisible());
    QVERIFY(rig.settings.writtenKeys.isEmpty());
    QTRY_VERIFY(rig.button("Button1")->isEnabled());
    rig.click("Button4");
    QVERIFY(!rig.form->isVisible());
    QCOMPARE(rig.settings.writtenKeys,
             (QStringList{"Rate", "Thick", "RangeA", "RangeG", "AutoOff"}));
}

void TestForm3::safetyTimerEndsHangingScan()
{
    Rig rig;
    rig.addSensor(QStringLiteral("0042"));
    // A 60-second discovery would outlast the test. The safety timer's 6000 ms interval is
    // checked, and its handler is then called directly.
    rig.ble.discoveryMs = 60000;
    rig.form->show();
    rig.click("Button1");
    QCOMPARE(rig.form->session().timer().interval(), 6000);
    // What the timer does when it fires: the discovery ends, once.
    QSignalSpy ended(&rig.ble, &BleCentral::discoveryEnded);
    rig.form->session().Timer1Timer();
    QCOMPARE(ended.size(), 1);
    QVERIFY(rig.button("Button1")->isEnabled());
    // A second call after the scan has ended emits nothing more.
    rig.form->session().Timer1Timer();
    QCOMPARE(ended.size(), 1);
    // The sensor already found when the timer ended the scan stays listed.
    QCOMPARE(rig.combo("ComboBox1")->count(), 1);
}

void TestForm3::wholeUpload()
{
    QTemporaryDir dir;
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("A00123"), 3);
    QVERIFY(rig.showAndScan());
    const QString path = savedPath(dir);
    QString labelAtSave;
    rig.prompts.saveAnswers << path;
    // The hook records the progress label at the moment the save dialog appears. The label then
    // reads received/total and the percentage, here 3/3 and 100%.
    rig.prompts.onShown = [&](const ScriptedPrompts::Shown &s) {
        if (s.kind == ScriptedPrompts::Kind::SaveDialog)
            labelAtSave = rig.form->Label4->text();
    };
    rig.click("Button2");
    // While the upload runs, only the Upload button, now captioned Cancel, stays as it is; Scan,
    // Set and Close are disabled.
    QCOMPARE(rig.button("Button2")->text(), QStringLiteral("Cancel"));
    QVERIFY(!rig.button("Button1")->isEnabled());
    QVERIFY(!rig.button("Button3")->isEnabled());
    QVERIFY(!rig.button("Button4")->isEnabled());
    QVERIFY(rig.form->Label4->isVisible());
    QVERIFY(waitIdle(rig));
    QCOMPARE(labelAtSave, QStringLiteral("3/3  100% Received."));
    QCOMPARE(rig.form->ProgressBar1->value(), 100);
    QVERIFY(rig.form->ProgressBar1->isVisible());
    QCOMPARE(rig.prompts.dialogs.size(), 1);
    QCOMPARE(rig.prompts.dialogs[0].filterName, QStringLiteral("csvファイル"));
    QCOMPARE(rig.prompts.dialogs[0].filterPattern, QStringLiteral("*.csv"));
    QCOMPARE(rig.prompts.dialogs[0].defaultExtension, QStringLiteral("csv"));
    QVERIFY(QFile::exists(path));
    // The saved upload becomes window 1, and slot 0 holds the three records and the sensor's full
    // name.
    QCOMPARE(WindowCount, 1);
    QCOMPARE(DataInfo[0].Ex_count, 3);
    QCOMPARE(deviceName(DataInfo[0]), QStringLiteral("Vm731-A00123"));
    // Date/time and "GS4" in one write, then "@CLR" alone.
    QCOMPARE(sensor->writes.size(), 2);
    QCOMPARE(hexBytes(sensor->writes[0]),
             QStringLiteral("02 52 53 2C 32 35 30 33 30 37 31 34 30 35 31 30 03 02 47 53 34 03"));
    QCOMPARE(sensor->commands.last(), QStringLiteral("@CLR"));
    QCOMPARE(sensor->clears, 1);
    QVERIFY(rig.button("Button2")->isEnabled());
    QVERIFY(rig.button("Button3")->isEnabled());
    QVERIFY(rig.prompts.messages().isEmpty());
    // The sensor is empty now.
    rig.click("Button2");
    QTRY_COMPARE(rig.prompts.messages(), QStringList{"No data recorded."});
    QVERIFY(waitIdle(rig));
}

void TestForm3::uploadOfEmptyRecording()
{
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 0);
    QVERIFY(rig.showAndScan());
    rig.click("Button2");
    QVERIFY(waitIdle(rig));
    // An empty recording ends with the notice alone: no save dialog, no clear and no window.
    QCOMPARE(rig.prompts.messages(), QStringList{"No data recorded."});
    QVERIFY(rig.prompts.dialogs.isEmpty());
    QCOMPARE(sensor->clears, 0);
    QCOMPARE(WindowCount, 0);
}

void TestForm3::saveDialogCancelled()
{
    QTemporaryDir dir;
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 5);
    QVERIFY(rig.showAndScan());
    rig.click("Button2");
    // No save answer is queued, so the save dialog is shown once and nothing is saved.
    QTRY_COMPARE(rig.prompts.dialogs.size(), 1);
    QVERIFY(waitIdle(rig));
    QCOMPARE(sensor->clears, 0);
    QCOMPARE(WindowCount, 0);
    // The cancelled save leaves slot 0 free and the sensor uncleared, so the same data can be
    // fetched again.
    QVERIFY(!DataInfo[0].Enable);
    QVERIFY(rig.button("Button2")->isEnabled());
    // The same recording uploads again.
    rig.prompts.saveAnswers << savedPath(dir);
    rig.click("Button2");
    QTRY_COMPARE(sensor->clears, 1);
    QVERIFY(waitIdle(rig));
    QCOMPARE(WindowCount, 1);
    QCOMPARE(DataInfo[0].Ex_count, 5);
}

void TestForm3::overwriteAnsweredNo()
{
    QTemporaryDir dir;
    const QString path = savedPath(dir);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The existing file's content is used to prove that refusing the overwrite leaves the file
        // untouched.
        f.write("keep me");
    }
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 4);
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << path;
    // The overwrite question is answered No, so the upload ends without saving, clearing or
    // opening a window.
    rig.prompts.cautionAnswers << false;
    rig.click("Button2");
    QTRY_COMPARE(rig.prompts.messages(),
                 QStringList{"Do you want to overwrite the existing file?"});
    QVERIFY(waitIdle(rig));
    QCOMPARE(sensor->clears, 0);
    QCOMPARE(WindowCount, 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

void TestForm3::saveFails()
{
    QTemporaryDir dir;
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 4);
    QVERIFY(rig.showAndScan());
    // The folder does not exist, so creating the file fails and the sensor keeps its data.
    rig.prompts.saveAnswers << dir.filePath(QStringLiteral("no/such/folder/up.csv"));
    rig.click("Button2");
    QTRY_COMPARE(rig.prompts.messages(), QStringList{"Unable to create file."});
    QVERIFY(waitIdle(rig));
    QCOMPARE(sensor->clears, 0);
    QCOMPARE(WindowCount, 0);
}

void TestForm3::lastFreeSlotDisablesUpload()
{
    QTemporaryDir dir;
    Rig rig;
    rig.addSensor(QStringLiteral("0042"), 2);
    // Slots 0 to 2 are taken and three windows are open, so the upload lands in slot 3 and becomes
    // window 4.
    for (int s = 0; s < 3; ++s)
        DataInfo[s].Enable = true;
    WindowCount = 3;
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << savedPath(dir);
    rig.click("Button2");
    QTRY_COMPARE(WindowCount, 4);
    QVERIFY(waitIdle(rig));
    QVERIFY(DataInfo[3].Enable);
    // After the upload takes slot 3 no slot is free, so Upload is disabled while Set and Close
    // stay usable.
    QVERIFY(!rig.button("Button2")->isEnabled());
    QVERIFY(rig.button("Button3")->isEnabled());
    QVERIFY(rig.button("Button4")->isEnabled());
}

void TestForm3::cancelDuringTransfer()
{
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 400);
    // 400 records in 31-byte notifications 5 ms apart make the transfer long enough to press
    // Cancel part-way through it.
    sensor->notificationSize = 31;
    rig.ble.notifyIntervalMs = 5;
    QVERIFY(rig.showAndScan());
    rig.click("Button2");
    // Cancel is pressed only after at least two packets have been decoded.
    QTRY_VERIFY(rig.decoder.Get_Count >= 2);
    QVERIFY(rig.cancelLive());
    rig.click("Button2");
    QVERIFY(waitIdle(rig));
    QCOMPARE(sensor->cancels, 1);
    QCOMPARE(sensor->commands.last(), QStringLiteral("GC"));
    // Cancelling sends the "GC" command as its own framed write. The sensor keeps all 400 samples,
    // and neither a dialog nor a message appears.
    QCOMPARE(sensor->writes.last(), QByteArray("\x02GC\x03"));
    QVERIFY(rig.decoder.Get_Count < 400);
    QVERIFY(rig.prompts.dialogs.isEmpty());
    QVERIFY(rig.prompts.messages().isEmpty());
    QCOMPARE(sensor->clears, 0);
    QCOMPARE(sensor->recording().samples.size(), 400);
    QCOMPARE(WindowCount, 0);
    QVERIFY(rig.button("Button2")->isEnabled());
}

void TestForm3::connectFailures_data()
{
    // Every failure to open the link is said once, with the sensor's full name.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("messages");
    const QStringList refused{"Unable to connect Vm731-0042."};
    // The fault numbers map onto the sensor flags set in connectFailures. Number 4 empties the
    // list and adds a serial no sensor has.
    QTest::newRow("no service") << 0 << refused;
    QTest::newRow("no write characteristic") << 1 << refused;
    QTest::newRow("no notify characteristic") << 2 << refused;
    QTest::newRow("connect refused") << 3 << refused;
    QTest::newRow("gone from the list") << 4 << QStringList{"Unable to connect Vm731-0043."};
    QTest::newRow("connect refused during service discovery") << 5 << refused;
}

void TestForm3::connectFailures()
{
    QFETCH(int, fault);
    QFETCH(QStringList, messages);
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"));
    // A second sensor of the same name is never tried.
    rig.addSensor(QStringLiteral("0042"));
    sensor->offersService = fault != 0;
    sensor->hasWriteCharacteristic = fault != 1;
    sensor->hasNotifyCharacteristic = fault != 2;
    // Faults 3 and 5 both make the sensor refuse. With 5, the refusal happens while services are
    // discovered rather than at the connect.
    sensor->connectable = fault != 3 && fault != 5;
    rig.ble.linkInDiscovery = fault == 5;
    QVERIFY(rig.showAndScan());
    if (fault == 4) {
        rig.combo("ComboBox1")->clear();
        rig.combo("ComboBox1")->addItem(QStringLiteral("0043"));
    }
    rig.click("Button2");
    // The failure has been reported by the time the click returns, so the messages are compared
    // without waiting.
    QCOMPARE(rig.prompts.messages(), messages);
    QVERIFY(rig.idle());
    QCOMPARE(rig.form->session().uploadState(), LinkSession::Idle);
    rig.click("Button3");
    // Set fails the same way and repeats the same message, and neither sensor receives any write.
    QCOMPARE(rig.prompts.messages(), messages + messages);
    QVERIFY(rig.sensors[1]->writes.isEmpty());
    QVERIFY(sensor->writes.isEmpty());
}

void TestForm3::refusedConnectLosesNothing_data()
{
    QTest::addColumn<bool>("linkInDiscovery");
    QTest::newRow("refused by the connect") << false;
    QTest::newRow("refused while discovering services") << true;
}

void TestForm3::refusedConnectLosesNothing()
{
    QFETCH(bool, linkInDiscovery);
    QTemporaryDir dir;
    Rig rig;
    rig.ble.linkInDiscovery = linkInDiscovery;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 3);
    rig.addSensor(QStringLiteral("A7"));
    sensor->connectable = false;
    QVERIFY(rig.showAndScan());
    rig.click("Button2");
    QCOMPARE(rig.prompts.messages(), QStringList{"Unable to connect Vm731-0042."});
    // The last prompt shown is a notice, not a question.
    QCOMPARE(rig.prompts.shown.last().kind, ScriptedPrompts::Kind::Notice);
    // Back to idle with the scan's list, the selection and the sensor's recording intact.
    QVERIFY(rig.idle());
    QCOMPARE(rig.form->session().uploadState(), LinkSession::Idle);
    QVERIFY(rig.button("Button2")->isEnabled());
    QVERIFY(rig.button("Button3")->isEnabled());
    QCOMPARE(rig.combo("ComboBox1")->count(), 2);
    QCOMPARE(rig.combo("ComboBox1")->currentText(), QStringLiteral("0042"));
    QVERIFY(!rig.form->Label4->isVisible());
    QVERIFY(sensor->writes.isEmpty());
    QCOMPARE(sensor->recording().samples.size(), 3);
    // Once the sensor accepts, the same entry uploads without a new scan.
    sensor->connectable = true;
    rig.prompts.saveAnswers << savedPath(dir);
    rig.click("Button2");
    QTRY_COMPARE(sensor->clears, 1);
    QVERIFY(waitIdle(rig));
    QCOMPARE(WindowCount, 1);
    QCOMPARE(DataInfo[0].Ex_count, 3);
    // The successful retry adds no message to the one from the refused attempt.
    QCOMPARE(rig.prompts.messages(), QStringList{"Unable to connect Vm731-0042."});
}

void TestForm3::set_data()
{
    QTest::addColumn<QList<int>>("choice"); // rate, thick steps from 30, acc, gyro, auto-off
    QTest::addColumn<QString>("command");
    // In the expected command, rate index 1 gives "SS1", and 30 plus 0 steps gives "030". Acc
    // index 1 and gyro index 2 join into "12", and auto-off index 2 gives "30". "000" is the same
    // in every row.
    QTest::newRow("example") << QList<int>{1, 0, 1, 2, 2} << "SS1,030,12,000,30";
    // Eighty steps up from 30 give 110. Auto-off index 3 gives "60".
    QTest::newRow("largest") << QList<int>{5, 80, 3, 4, 3} << "SS5,110,34,000,60";
    // Twenty steps down from 30 give 10, and auto-off index 1 gives "10".
    QTest::newRow("thinnest") << QList<int>{0, -20, 0, 0, 1} << "SS0,010,00,000,10";
}

void TestForm3::set()
{
    QFETCH(QList<int>, choice);
    QFETCH(QString, command);
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"));
    // Even with a 20 ms connect delay, Set is finished when the click returns: the message and the
    // write are checked without waiting.
    rig.ble.connectDelayMs = 20;
    QVERIFY(rig.showAndScan());
    rig.combo("ComboBox2")->setCurrentIndex(choice[0]);
    UpDown *spin = rig.child<UpDown>("UpDown1");
    for (int i = 0; i < std::abs(choice[1]); ++i)
        QTest::keyClick(spin, choice[1] > 0 ? Qt::Key_Up : Qt::Key_Down);
    rig.combo("ComboBox3")->setCurrentIndex(choice[2]);
    rig.combo("ComboBox4")->setCurrentIndex(choice[3]);
    rig.combo("ComboBox5")->setCurrentIndex(choice[4]);
    rig.click("Button3");
    QCOMPARE(rig.prompts.messages(), QStringList{"Set up 0042."});
    QVERIFY(rig.idle());
    QCOMPARE(sensor->writes.size(), 1);
    QCOMPARE(sensor->writes[0], commandBytes(command, true, rig.clock));
    // The whole set-up goes out in one 36-byte write. The link is closed afterwards.
    QCOMPARE(sensor->writes[0].size(), 36);
    QCOMPARE(sensor->clock, QStringLiteral("250307140510"));
    QCOMPARE(sensor->commands.last(), command);
    QVERIFY(!sensor->linked());
}

void TestForm3::settingsFirstUse()
{
    Rig rig;
    rig.form->show();
    QCOMPARE(rig.combo("ComboBox2")->currentText(), QStringLiteral("0.05s"));
    // Thickness 30 is shown in millimetres with one decimal, padded with a leading space.
    QCOMPARE(rig.child<QLineEdit>("Edit1")->text(), QStringLiteral(" 3.0mm"));
    QCOMPARE(rig.combo("ComboBox3")->currentText(), QStringLiteral("+/- 2G"));
    QCOMPARE(rig.combo("ComboBox4")->currentText(), QStringLiteral("+/-125°/s"));
    QCOMPARE(rig.combo("ComboBox5")->currentText(), QStringLiteral("Disable"));
    rig.click("Button4");
    QVERIFY(!rig.form->isVisible());
    const QMap<QString, int> expected{
        {"Rate", 0}, {"Thick", 30}, {"RangeA", 0}, {"RangeG", 0}, {"AutoOff", 0}};
    QCOMPARE(rig.settings.values, expected);
}

void TestForm3::settingsStored()
{
    Rig rig;
    rig.settings.values = {
        {"Rate", 4}, {"Thick", 45}, {"RangeA", 2}, {"RangeG", 3}, {"AutoOff", 1}};
    rig.form->show();
    QCOMPARE(rig.combo("ComboBox2")->currentText(), QStringLiteral("1.0sec"));
    QCOMPARE(rig.child<QLineEdit>("Edit1")->text(), QStringLiteral(" 4.5mm"));
    QCOMPARE(rig.combo("ComboBox4")->currentText(), QStringLiteral("+/-1000°/s"));
    QCOMPARE(rig.combo("ComboBox5")->currentText(), QStringLiteral("10min"));
    rig.combo("ComboBox3")->setCurrentIndex(3);
    QTest::keyClick(rig.child<UpDown>("UpDown1"), Qt::Key_Up);
    QCOMPARE(rig.child<QLineEdit>("Edit1")->text(), QStringLiteral(" 4.6mm"));
    // Escape closes the dialog and still stores the changed range and thickness.
    QTest::keyClick(rig.form.get(), Qt::Key_Escape);
    QVERIFY(!rig.form->isVisible());
    QCOMPARE(rig.settings.values.value("RangeA"), 3);
    QCOMPARE(rig.settings.values.value("Thick"), 46);

    // Stored values outside the lists and the spinner's range: first items, 3.0 mm.
    rig.settings.values = {
        {"Rate", 9}, {"Thick", 500}, {"RangeA", -1}, {"RangeG", 5}, {"AutoOff", 4}};
    rig.form->show();
    QCOMPARE(rig.combo("ComboBox2")->currentIndex(), 0);
    QCOMPARE(rig.combo("ComboBox3")->currentIndex(), 0);
    QCOMPARE(rig.combo("ComboBox4")->currentIndex(), 0);
    QCOMPARE(rig.combo("ComboBox5")->currentIndex(), 0);
    QCOMPARE(rig.form->fatThick(), 30);
    QCOMPARE(rig.form->setupCommandText(), QStringLiteral("SS0,030,00,000,00"));
}

void TestForm3::spinnerLimits()
{
    Rig rig;
    rig.settings.values = {{"Thick", 10}};
    rig.form->show();
    UpDown *spin = rig.child<UpDown>("UpDown1");
    QCOMPARE(rig.form->Edit1->text(), QStringLiteral(" 1.0mm"));
    QTest::keyClick(spin, Qt::Key_Down);
    // The spinner stops at 10: pressing down at the minimum leaves both the value and the position
    // unchanged.
    QCOMPARE(rig.form->fatThick(), 10);
    QCOMPARE(spin->position(), 10);
    rig.form->hide();
    rig.settings.values = {{"Thick", 110}};
    rig.form->show();
    // "11.0mm" has no leading space, so the padding fills a fixed width.
    QCOMPARE(rig.form->Edit1->text(), QStringLiteral("11.0mm"));
    QTest::keyClick(spin, Qt::Key_Up);
    // The spinner also stops at 110; one step down from there gives 10.9 mm.
    QCOMPARE(rig.form->fatThick(), 110);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(rig.form->Edit1->text(), QStringLiteral("10.9mm"));
}

void TestForm3::misbehaviourLoseLink_data()
{
    QTest::addColumn<int>("afterPacket");
    // The row number is how many data packets arrive before the link drops; 0 means right after
    // the header.
    QTest::newRow("after the header") << 0;
    QTest::newRow("after packet 1") << 1;
    QTest::newRow("after packet 49") << 49;
}

void TestForm3::misbehaviourLoseLink()
{
    QFETCH(int, afterPacket);
    QTemporaryDir dir;
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 50);
    sensor->loseLinkAfterPacket = afterPacket;
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << savedPath(dir);
    rig.click("Button2");
    QTRY_COMPARE(rig.prompts.messages().size(), 1);
    QVERIFY(
        rig.prompts.messages()[0].startsWith(QStringLiteral("The link to the sensor was lost.")));
    QVERIFY(waitIdle(rig));
    // The decoder has counted exactly the packets sent before the drop. No save dialog appears,
    // and the sensor is not cleared.
    QCOMPARE(rig.decoder.Get_Count, afterPacket);
    QVERIFY(rig.prompts.dialogs.isEmpty());
    QCOMPARE(sensor->clears, 0);
    QCOMPARE(sensor->recording().samples.size(), 50);
    QCOMPARE(WindowCount, 0);
    // Once the link holds, the same recording comes whole.
    sensor->loseLinkAfterPacket = -1;
    rig.click("Button2");
    QTRY_COMPARE(sensor->clears, 1);
    QVERIFY(waitIdle(rig));
    QCOMPARE(DataInfo[0].Ex_count, 50);
}

void TestForm3::misbehaviourNeverCompleteWrite()
{
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 400);
    sensor->notificationSize = 31;
    // With the sensor never completing a write, the "GC" write of the cancel is still pending when
    // the timer fires.
    sensor->neverCompleteWrite = true;
    rig.ble.notifyIntervalMs = 5;
    QVERIFY(rig.showAndScan());
    rig.click("Button2");
    QTRY_VERIFY(rig.decoder.Get_Count >= 2);
    QVERIFY(rig.cancelLive());
    // A second press while the wait for "GC" runs finds Cancel disabled.
    bool waitShown = false;
    // The timer fires while the first Cancel press is still waiting. That press therefore runs its
    // own wait before the click returns.
    QTimer::singleShot(50, rig.form.get(), [&] {
        // During that wait the session is busy, Cancel is disabled and the wait cursor shows. The
        // second press, on a disabled button, sends nothing more.
        waitShown = rig.form->session().busy() && !rig.form->Button2->isEnabled() &&
                    rig.form->cursor().shape() == Qt::WaitCursor;
        rig.click("Button2");
    });
    rig.click("Button2");
    QVERIFY(waitShown);
    QVERIFY(waitIdle(rig));
    QCOMPARE(sensor->cancels, 1);
    QCOMPARE(sensor->clears, 0);
    QCOMPARE(sensor->recording().samples.size(), 400);
    QVERIFY(!sensor->linked());
    QCOMPARE(rig.prompts.messages(), QStringList{"No response from Vm731-0042."});

    // The set-up command is given its time, then the link closes; one message says so.
    rig.click("Button3");
    // Set also gets no completed write. After its wait it closes the link and adds one message.
    QCOMPARE(rig.prompts.messages(),
             (QStringList{"No response from Vm731-0042.", "Unable to set up 0042."}));
    QVERIFY(rig.idle());
}

void TestForm3::misbehaviourGarbageAndEscapes_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::addColumn<bool>("escapeAll");
    QTest::addColumn<int>("size");
    // Garbage bytes between frames, escaping of every byte, and notification sizes of 7, 13 and
    // 244 must all decode to the same recording.
    QTest::newRow("garbage between frames") << QByteArray("x\x7D\x7C\x01 zz") << false << 7;
    QTest::newRow("every byte escaped") << QByteArray() << true << 13;
    QTest::newRow("both, large notifications") << QByteArray("\x7D\x7D") << true << 244;
}

void TestForm3::misbehaviourGarbageAndEscapes()
{
    QFETCH(QByteArray, garbage);
    QFETCH(bool, escapeAll);
    QFETCH(int, size);
    QTemporaryDir dir;
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 120);
    sensor->garbage = garbage;
    sensor->escapeEverything = escapeAll;
    sensor->notificationSize = size;
    const SensorRecording sent = sensor->recording();
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << savedPath(dir);
    rig.click("Button2");
    QTRY_COMPARE(sensor->clears, 1);
    QVERIFY(waitIdle(rig));
    QCOMPARE(DataInfo[0].Ex_count, 120);
    // The stored slot is rebuilt into a recording and encoded again. Comparing the two encodings
    // checks every decoded field against what was sent.
    QCOMPARE(encodeStream(recordingFromStore(DataInfo[0], 0)), encodeStream(sent));
}

void TestForm3::reopenAfterUpload()
{
    QTemporaryDir dir;
    Rig rig;
    rig.addSensor(QStringLiteral("0042"), 3);
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << savedPath(dir);
    rig.click("Button2");
    // Waiting on WindowCount as well ensures the save has finished, not just that the dialog looks
    // idle.
    QVERIFY(QTest::qWaitFor([&] { return WindowCount == 1 && rig.idle(); }, 5000));
    rig.click("Button4");
    QVERIFY(!rig.form->isVisible());
    rig.form->show();
    // Reopening the dialog starts it over: no list, no device name, Upload and Set disabled, and
    // the progress hidden.
    QCOMPARE(rig.combo("ComboBox1")->count(), 0);
    QVERIFY(!rig.button("Button2")->isEnabled());
    QVERIFY(!rig.button("Button3")->isEnabled());
    QVERIFY(!rig.form->Label4->isVisible());
    QVERIFY(!rig.form->ProgressBar1->isVisible());
    QVERIFY(rig.form->DeviceName().isEmpty());
}

void TestForm3::everyMarkIsSavedBeforeTheClear_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("every");   // a mark on every n-th sample
    QTest::addColumn<int>("altered"); // the sample whose mark the disk turns over; -1: none
    // The columns give the sample count, the mark spacing, and the sample whose mark is flipped on
    // disk after saving.
    QTest::newRow("1000 marks") << 1000 << 1 << -1;
    QTest::newRow("3000 marks") << 3000 << 1 << -1;
    QTest::newRow("1500 marks in 3000 samples") << 3000 << 2 << -1;
    QTest::newRow("3000 marks, 2400 lost on disk") << 3000 << 1 << 2400;
    QTest::newRow("1500 marks, 2400 added on disk") << 3000 << 2 << 2400;
}

// Every mark the sensor sent is in the saved file, the read-back compares every one, and only
// then "@CLR" goes out; the graph keeps its 1000.
void TestForm3::everyMarkIsSavedBeforeTheClear()
{
    QFETCH(int, samples);
    QFETCH(int, every);
    QFETCH(int, altered);
    QTemporaryDir dir;
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("A00123"), samples);
    SensorRecording rec = sensor->recording();
    setEventMarks(rec, every);
    sensor->setRecording(rec);
    sensor->notificationSize = 244;
    QList<int> sent;
    // The marked samples are every-1, 2*every-1 and so on. For every = 2 and 3000 samples, that is
    // 1, 3, …, 2999, which is 1500 marks.
    for (int i = every - 1; i < samples; i += every)
        sent << i;
    // The saver first saves normally, then may flip one mark in the saved file. The read-back that
    // follows must notice the change and withhold the clear.
    rig.form->session().setSaver([altered](Prompts &p) {
        return Save(p) && (altered < 0 || toggleMark(SaveDialogFileName, altered));
    });
    QVERIFY(rig.showAndScan());
    const QString path = savedPath(dir);
    rig.prompts.saveAnswers << path;
    rig.click("Button2");
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 10000));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QList<int> inFile = markedSamples(saved.readAll());
    QCOMPARE(WindowCount, 1);
    // The graph's last event entry must be sent[999], the 1000th mark: 999 * every + every - 1,
    // which is 1999 for every = 2. It is -1 when fewer than EVENT_MAX marks were sent.
    QCOMPARE(EventList[WinInfo[0].DataNo][EVENT_MAX - 1],
             sent.size() >= EVENT_MAX ? 999 * every + every - 1 : -1);
    if (altered < 0) {
        QCOMPARE(inFile, sent);
        QCOMPARE(rig.prompts.messages(), QStringList());
        QCOMPARE(sensor->commands.last(), QStringLiteral("@CLR"));
        QCOMPARE(sensor->clears, 1);
    } else {
        // With every = 1, sample 2400 was sent, so flipping it removes its mark from the file.
        // With every = 2 it is even and was not sent, so flipping it adds a mark. Either way the
        // file no longer matches.
        QCOMPARE(inFile.contains(altered), !sent.contains(altered));
        QCOMPARE(rig.prompts.messages(), QStringList{kNotVerified});
        QVERIFY(!sensor->commands.contains(QStringLiteral("@CLR")));
        QCOMPARE(sensor->clears, 0);
    }
}

// The dialog's widgets need the full GUI test main, unlike the simulator's tests.
QTEST_MAIN(TestForm3)

#include "test_form3.moc"
