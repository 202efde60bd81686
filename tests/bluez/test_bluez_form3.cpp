// The Connect dialog end to end through QtBluetooth's BlueZ backend and the simulated BlueZ
// daemon: scan, complete uploads in small and large notifications, a second upload after the
// sensor was cleared, Set, and the failures (link lost mid-upload, a write never answered, a
// sensor that refuses to connect and is then uploaded from, Bluetooth switched off). Runs under
// scripts/sensor-bus with the sensors listed in CMakeLists.txt; one scan serves every upload, so
// the order of the cases matters and the adapter is switched off only in the last one.
#include "device/ble/qtblecentral.h"
#include "device/commands.h"
#include "device/conditionsettings.h"
#include "device/connect/form3.h"
#include "device/framereceiver.h"
#include "device/packetdecoder.h"
#include "files/writer.h"
#include "sim/decodingsink.h"
#include "sim/scriptedprompts.h"
#include "sim/sensorrecording.h"
#include "store/headlesswindow.h"
#include "store/store.h"
#include "tests/bluez/simclient.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The sensors' recordings as the simulator generates them (see CMakeLists.txt).
constexpr int UPLOAD_SAMPLES = 10000;
// The LOST sensor holds this many samples, and its link drops part way through, so the progress
// label stops at "500/2000".
constexpr int LOST_SAMPLES = 2000;
// The saved file is checked to hold exactly this many ",S1," fields, one for each sample.
constexpr int MARKED_SAMPLES = 3000; // every one carries an event mark

// What the writer makes of a sensor's recording: its upload stream decoded into a free slot
// and written as a measurement file.
QByteArray expectedFile(const QString &name, const SensorRecording &recording)
{
    // With no free slot there is nothing to decode into, and the empty result makes the caller's
    // isEmpty check fail instead of comparing against nothing.
    if (!SetFreeNo())
        return {};
    // The recording is encoded as the sensor streams it and fed through the same frame receiver
    // and decoder type the dialog uses, under the sensor's name, so the expected bytes follow the
    // same path as the real upload.
    DecodingSink sink;
    sink.decoder.setDeviceName(name);
    FrameReceiver receiver(&sink);
    receiver.feed(encodeStream(recording));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // An incomplete decode (fewer samples than the recording announces) or a failed write also
    // gives an empty result.
    if (sink.decoder.Get_Count != recording.announcedCount() ||
        !writeMeasurement(out, NewInfo[0], FreeNo))
        return {};
    return out.data();
}

} // namespace

// Every case drives the one Form3 built in initTestCase against the simulated daemon, so store
// contents, shown messages and sensor state carry over from case to case; later cases compare only
// what changed after a recorded size or count.
class TestBluezForm3 : public QObject
{
    Q_OBJECT

    HeadlessWindow m_window;
    // Answers each save dialog with the next path in saveAnswers and records every message and
    // dialog shown; tests slice messages() from a size taken before acting.
    ScriptedPrompts m_prompts;
    // Holds the conditions Set sends to a sensor.
    MemoryConditionSettings m_settings;
    // The form decodes into this decoder; operationEnds polls its Get_Count to know that samples
    // are arriving before it cancels or cuts the link.
    PacketDecoder m_decoder;
    // Parented to the test object, so Qt deletes it; the form has no parent and is deleted in
    // cleanupTestCase.
    QtBleCentral *m_ble = nullptr;
    Form3 *m_form = nullptr;
    // All saved files go here, and it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Given to the session as its clock so that commandBytes(..., m_now) reproduces the exact
    // bytes written; with 600 ms past the second, the sensor's clock string ends in 10, not 09.
    const QDateTime m_now{QDate(2025, 3, 7), QTime(14, 5, 9, 600)};

    // Every sign that nothing is running: Scan and Button4 enabled, Button2 labelled Upload again,
    // no upload state and no link. Tests poll this instead of waiting a fixed time.
    bool idle() const
    {
        return m_form->Button1->isEnabled() && m_form->Button4->isEnabled() &&
               m_form->Button2->text() == QLatin1String("Upload") &&
               m_form->session().uploadState() == LinkSession::Idle &&
               !m_form->session().linkState();
    }

    void select(const QString &serial)
    {
        // A serial missing from the list fails the test with the serial as the message.
        const int index = m_form->ComboBox1->findText(serial);
        QVERIFY2(index >= 0, qPrintable(serial));
        m_form->ComboBox1->setCurrentIndex(index);
    }

    // Uploads from serial, saving under file; waits until the dialog is idle again.
    void upload(const QString &serial, const QString &file)
    {
        select(serial);
        // The save dialog this upload opens is answered with this path.
        m_prompts.saveAnswers = {file};
        QVERIFY(m_form->Button2->isEnabled());
        // Right after the click, Upload must already have become Cancel with Scan and Button4
        // disabled, so the operation starts before any Bluetooth traffic.
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        QCOMPARE(m_form->Button2->text(), QString("Cancel"));
        QVERIFY(!m_form->Button1->isEnabled());
        QVERIFY(!m_form->Button4->isEnabled());
        // 30 s leaves room for a 10000-sample upload over the simulated link.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
    }

    // Tests compare this count before and after an upload to learn whether the saver asked for a
    // file at all.
    int saveDialogs() const
    {
        int n = 0;
        for (const ScriptedPrompts::Shown &s : m_prompts.shown)
            n += s.kind == ScriptedPrompts::Kind::SaveDialog;
        return n;
    }

    void completeUpload(const QString &serial)
    {
        // Sensors are named "Vm731-" followed by the serial the combo box shows.
        const QString name = QStringLiteral("Vm731-") + serial;
        const QString file = m_dir.filePath(serial + QStringLiteral(".csv"));
        // The window count before the upload is also the index that the new measurement's window
        // takes in WinInfo.
        const int windows = WindowCount;
        const int dialogs = saveDialogs();
        upload(serial, file);
        // A failed QVERIFY only returns from upload, so the caller checks for it and stops here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(saveDialogs(), dialogs + 1);
        QCOMPARE(m_form->Label4->text(), QString("10000/10000  100% Received."));

        // Entered as a measurement of that sensor.
        QCOMPARE(WindowCount, windows + 1);
        // The new window reaches its measurement through DataNo.
        const DATA_INFO_TYPE &info = DataInfo[WinInfo[windows].DataNo];
        QVERIFY(info.Enable);
        QCOMPARE(info.Ex_count, UPLOAD_SAMPLES);
        QCOMPARE(deviceName(info), name);

        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The simulator's recording for these sensors has 10000 samples; the file must equal, byte
        // for byte, what the writer makes of it.
        const QByteArray expected = expectedFile(name, generateRecording(UPLOAD_SAMPLES, 1, true));
        QVERIFY(!expected.isEmpty());
        QVERIFY(saved.readAll() == expected);

        // The sensor got the date/time and "GS4", then "@CLR", and its memory is empty.
        const QList<QByteArray> writes = SimClient::writes(name);
        // Exactly two writes: "GS4" carrying the date and time, then "@CLR" without it. A
        // read-back or repeated command would show up as a third write.
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes[0], commandBytes(QStringLiteral("GS4"), true, m_now));
        QCOMPARE(writes[1], commandBytes(QStringLiteral("@CLR"), false, m_now));
        const QVariantMap state = SimClient::state(name);
        QCOMPARE(state.value("clears").toInt(), 1);
        QCOMPARE(state.value("samples").toInt(), 0);
        QCOMPARE(state.value("clock").toString(), QString("250307140510"));
        // The sensor reports its disconnect after the dialog is already idle, so this is polled.
        QTRY_VERIFY(!SimClient::state(name).value("connected").toBool());
    }

    // Empties the store; Upload was disabled by a full store until a scan finds it free again.
    void freeSlots()
    {
        // ResetStore empties the store, but Upload stays disabled until a scan sees the free
        // slots.
        ResetStore();
        if (m_form->Button2->isEnabled())
            return;
        // A rescan makes the form check the store again; it re-enables Upload only if a slot is
        // free.
        QTest::mouseClick(m_form->Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Button1->isEnabled(), 10000);
        QVERIFY(m_form->Button2->isEnabled());
    }

    // The sensor still holds its whole recording and was never told to clear it.
    void nothingCleared(const QString &name, int samples)
    {
        const QVariantMap state = SimClient::state(name);
        QCOMPARE(state.value("clears").toInt(), 0);
        QCOMPARE(state.value("samples").toInt(), samples);
        // Both the clear counter and the list of received commands are checked, so a "@CLR" that
        // was sent but not carried out also fails.
        QVERIFY(!SimClient::commands(name).contains(QStringLiteral("@CLR")));
    }

private slots:
    void initTestCase()
    {
        QString why;
        // Outside scripts/sensor-bus there is no simulator, and the reason is reported.
        if (!SimClient::onPrivateBus(&why))
            QFAIL(qPrintable(why));
        QVERIFY(m_dir.isValid());
        // The store is emptied and given its headless window before the form that uses it is
        // built.
        ResetStore();
        setStoreWindow(&m_window);
        // Conditions of an earlier session: "5.0sec", 11.0 mm, "+/- 16G", "+/-2000°/s", "1hour".
        m_settings.values = {
            {"Rate", 5}, {"Thick", 110}, {"RangeA", 3}, {"RangeG", 4}, {"AutoOff", 3}};
        m_ble = new QtBleCentral(this);
        m_form = new Form3(*m_ble, m_decoder, m_prompts, m_settings);
        m_form->session().setClock([this] { return m_now; });
        // Unanswered writes give up after one second, which keeps the MUTE and unanswered-write
        // cases short.
        m_form->session().setWriteTimeout(1000);
        // As the main window wires it: the upload is saved by the measurement file writer.
        m_form->session().setSaver([](Prompts &prompts) { return Save(prompts); });
        m_form->show();
        // Clicks on the buttons need the window exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }

    void cleanupTestCase()
    {
        delete m_form;
        setStoreWindow(nullptr);
    }

    void scanListsPairedSensorsInOrder()
    {
        // Before the first scan the list is empty, so Upload is disabled.
        QVERIFY(!m_form->Button2->isEnabled());
        QTest::mouseClick(m_form->Button1, Qt::LeftButton);
        QVERIFY(!m_form->Button1->isEnabled());
        QVERIFY(!m_form->Button3->isEnabled());
        // While a scan runs, the dialog refuses to close.
        QVERIFY(!m_form->FormCloseQuery());
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Button1->isEnabled(), 10000);
        QStringList serials;
        for (int i = 0; i < m_form->ComboBox1->count(); ++i)
            serials.append(m_form->ComboBox1->itemText(i));
        // Not the unpaired Vm731-0099 nor the paired Other-1; paired but not trusted counts.
        QCOMPARE(serials, QStringList({"0042", "A7", "LOST", "MUTE", "DENY", "UNTR", "SPARE",
                                       "NONO", "NOSV", "MARKS"}));
        // The first sensor found is selected, so Upload and Set are enabled at once.
        QCOMPARE(m_form->ComboBox1->currentIndex(), 0);
        QVERIFY(m_form->Button2->isEnabled());
        QVERIFY(m_form->Button3->isEnabled());
        QVERIFY(m_prompts.messages().isEmpty());
    }

    // Both sensors stream the same 10000 samples; only the notification size differs.
    void uploadIn20ByteNotifications() { completeUpload(QStringLiteral("0042")); }
    void uploadIn244ByteNotifications() { completeUpload(QStringLiteral("A7")); }

    // Relies on uploadIn20ByteNotifications having cleared 0042: the sensor answers with no data,
    // so no save dialog opens and no second clear is sent.
    void secondUploadAfterClearFindsNoData()
    {
        const int dialogs = saveDialogs();
        upload(QStringLiteral("0042"), m_dir.filePath(QStringLiteral("again.csv")));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_prompts.messages().value(m_prompts.messages().size() - 1),
                 QString("No data recorded."));
        QCOMPARE(saveDialogs(), dialogs);
        QCOMPARE(SimClient::state(QStringLiteral("Vm731-0042")).value("clears").toInt(), 1);
    }

    // UNTR is paired but not trusted and is still set up.
    void setSendsDateTimeAndConditions()
    {
        select(QStringLiteral("UNTR"));
        QTest::mouseClick(m_form->Button3, Qt::LeftButton);
        QCOMPARE(m_prompts.messages().value(m_prompts.messages().size() - 1),
                 QString("Set up UNTR."));
        const QList<QByteArray> writes = SimClient::writes(QStringLiteral("Vm731-UNTR"));
        QCOMPARE(writes.size(), 1);
        // One write holds the date/time and the conditions from m_settings; the size check guards
        // the frame length.
        QCOMPARE(writes[0], commandBytes(QStringLiteral("SS5,110,34,000,60"), true, m_now));
        QCOMPARE(writes[0].size(), 36);
        const QVariantMap state = SimClient::state(QStringLiteral("Vm731-UNTR"));
        QCOMPARE(state.value("clock").toString(), QString("250307140510"));
        QCOMPARE(state.value("rateCode").toInt(), 5);
        QCOMPARE(state.value("thick").toInt(), 110);
        QCOMPARE(state.value("accCode").toInt(), 3);
        QCOMPARE(state.value("gyroCode").toInt(), 4);
        QCOMPARE(state.value("autoOffMinutes").toInt(), 60);
        QTRY_VERIFY(!SimClient::state(QStringLiteral("Vm731-UNTR")).value("connected").toBool());
        // After the sensor disconnects, the dialog must be back to idle.
        QVERIFY(idle());
    }

    // The LOST sensor cuts the link after 500 of its 2000 samples: nothing is saved or entered,
    // and the sensor keeps everything.
    void linkLostMidUploadEndsCleanly()
    {
        const int windows = WindowCount;
        const int dialogs = saveDialogs();
        upload(QStringLiteral("LOST"), m_dir.filePath(QStringLiteral("lost.csv")));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(saveDialogs(), dialogs);
        QCOMPARE(WindowCount, windows);
        QVERIFY(m_prompts.messages().last().startsWith("The link to the sensor was lost."));
        QVERIFY(m_form->Label4->text().startsWith(QLatin1String("500/2000")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("lost.csv"))));
        nothingCleared(QStringLiteral("Vm731-LOST"), LOST_SAMPLES);
    }

    void unansweredWriteEndsCleanly()
    {
        // The sensor acts on its commands but never acknowledges a write: the upload streams,
        // and the wait for "@CLR" (queued behind the unanswered "GS4") gives up.
        const QString file = m_dir.filePath(QStringLiteral("mute.csv"));
        const int windows = WindowCount;
        upload(QStringLiteral("MUTE"), file);
        if (QTest::currentTestFailed())
            return;
        // The upload was saved, so a missing acknowledgement for "@CLR" is reported as a failed
        // clear, not a failed upload.
        QCOMPARE(m_prompts.messages().last(),
                 QString("Data saved. Unable to clear the data in Vm731-MUTE."));
        QCOMPARE(WindowCount, windows + 1);
        QVERIFY(QFile::exists(file));
        QTRY_VERIFY(!SimClient::state(QStringLiteral("Vm731-MUTE")).value("connected").toBool());
        // MUTE holds 600 samples, and none of them was cleared.
        nothingCleared(QStringLiteral("Vm731-MUTE"), 600);
    }

    void refusedConnectIsReported()
    {
        const QString name = QStringLiteral("Vm731-DENY");
        const QStringList refused{QStringLiteral("Unable to connect Vm731-DENY.")};
        select(QStringLiteral("DENY"));
        const int windows = WindowCount;
        const qsizetype before = m_prompts.messages().size();
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        // The refusal is recorded by the time the click returns, and exactly once.
        QCOMPARE(m_prompts.messages().mid(before), refused);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        QCOMPARE(m_form->Button2->text(), QString("Upload"));
        QVERIFY(m_form->Button2->isEnabled());
        QVERIFY(m_form->Button3->isEnabled());
        // After the failure the selection is kept, so the same entry can be tried again.
        QCOMPARE(m_form->ComboBox1->currentText(), QString("DENY"));
        QCOMPARE(WindowCount, windows);
        // Set is refused the same way.
        QTest::mouseClick(m_form->Button3, Qt::LeftButton);
        QCOMPARE(m_prompts.messages().mid(before), refused + refused);
        QVERIFY(idle());
        // No write reached the refusing sensor.
        QVERIFY(SimClient::writes(name).isEmpty());
        nothingCleared(name, 600);

        // Nothing was lost: once the sensor accepts, the same entry uploads its recording.
        QVERIFY(SimClient::setFault(name, QStringLiteral("refuse"), false));
        const QString file = m_dir.filePath(QStringLiteral("deny.csv"));
        upload(QStringLiteral("DENY"), file);
        if (QTest::currentTestFailed())
            return;
        // The successful upload adds no message to the two refusals.
        QCOMPARE(m_prompts.messages().mid(before), refused + refused);
        QCOMPARE(m_form->Label4->text(), QString("600/600  100% Received."));
        QCOMPARE(WindowCount, windows + 1);
        QVERIFY(QFile::exists(file));
        QCOMPARE(SimClient::state(name).value("clears").toInt(), 1);
    }

    // Three times the marks a graph shows: the saved file carries every one, the read-back
    // compares every one, and only then "@CLR" goes out.
    void everyMarkIsSavedBeforeTheClear()
    {
        // Earlier cases added measurements, so the store is emptied first.
        freeSlots();
        const QString name = QStringLiteral("Vm731-MARKS");
        const QString file = m_dir.filePath(QStringLiteral("marks.csv"));
        const qsizetype before = m_prompts.messages().size();
        upload(QStringLiteral("MARKS"), file);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_prompts.messages().mid(before), QStringList());
        QCOMPARE(m_form->Label4->text(), QString("3000/3000  100% Received."));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // Every sample of this recording carries an event mark, written as ",S1," in the file.
        QCOMPARE(bytes.count(",S1,"), qsizetype(MARKED_SAMPLES));
        SensorRecording recording = generateRecording(MARKED_SAMPLES, 1, true);
        // The simulator marks every sample, so the expected file is built with the same marks.
        setEventMarks(recording, 1);
        QVERIFY(bytes == expectedFile(name, recording));
        const QList<QByteArray> writes = SimClient::writes(name);
        QCOMPARE(writes.size(), 2);
        // "@CLR" goes out only after the read-back of the saved file has matched.
        QCOMPARE(writes[1], commandBytes(QStringLiteral("@CLR"), false, m_now));
        QCOMPARE(SimClient::state(name).value("clears").toInt(), 1);
        QCOMPARE(SimClient::state(name).value("samples").toInt(), 0);
    }

    // Both data-driven cases are defined below the class.
    void operationEnds_data();
    void operationEnds();
    void doubleClickOnUploadNeverCancels_data();
    void doubleClickOnUploadNeverCancels();

    // Needs to run after every upload case, because it empties the list that the single scan
    // filled.
    void bluetoothOffIsNotAvailable()
    {
        QVERIFY(SimClient::setPowered(false));
        const qsizetype before = m_prompts.messages().size();
        QTest::mouseClick(m_form->Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Button1->isEnabled(), 10000);
        QTest::qWait(200); // a late report of the failed start would show its message now
        QCOMPARE(m_prompts.messages().mid(before), QStringList{"BluetoothLE is not available."});
        // A failed scan leaves no entries, so Upload and Set are disabled.
        QCOMPARE(m_form->ComboBox1->count(), 0);
        QVERIFY(!m_form->Button2->isEnabled());
        QVERIFY(!m_form->Button3->isEnabled());
        // With nothing running, the dialog may close.
        QVERIFY(m_form->FormCloseQuery());
        QVERIFY(SimClient::setPowered(true));
    }

    // Power goes off 300 ms into a running scan; the result must match a scan started with the
    // adapter off.
    void bluetoothOffMidScanIsNotAvailable()
    {
        const qsizetype before = m_prompts.messages().size();
        QTest::mouseClick(m_form->Button1, Qt::LeftButton);
        QTest::qWait(300);
        QVERIFY(SimClient::setPowered(false));
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Button1->isEnabled(), 10000);
        QTest::qWait(200);
        QCOMPARE(m_prompts.messages().mid(before), QStringList{"BluetoothLE is not available."});
        QCOMPARE(m_form->ComboBox1->count(), 0);
        QVERIFY(!m_form->Button2->isEnabled());
        QVERIFY(!m_form->Button3->isEnabled());
        // The session's timer must not fire after the failed scan.
        QVERIFY(!m_form->session().timer().isActive());
        QVERIFY(SimClient::setPowered(true));
    }
};

namespace {

// Failure points through the real link, on the sensors SPARE, NONO and NOSV.
enum BluezFault {
    Complete,
    NoNotify,
    NoService,
    LostMidTransfer,
    // The link is cut while the save dialog is shown, after the transfer and before "@CLR".
    LostBeforeClear,
    // The simulator drops the link when "@CLR" arrives.
    LostOnClear,
    // The sensor is muted while the save dialog is shown, so "@CLR" goes unacknowledged.
    ClearUnanswered,
    Cancelled,
    // The sensor is muted just before Cancel, so "GC" goes unacknowledged.
    CancelUnanswered,
    // The simulator drops the link when "GC" arrives.
    LostOnCancel,
    SetConfirmed,
    SetUnanswered,
};

// The sensor used by the double-click case.
const QString kSpare = QStringLiteral("Vm731-SPARE");

} // namespace

void TestBluezForm3::operationEnds_data()
{
    // messages is the exact list shown during the row; entered says whether a measurement window
    // was added; clearWritten says whether "@CLR" is among the row's writes.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<bool>("clearWritten");
    const QString notCleared =
        QStringLiteral("Data saved. Unable to clear the data in Vm731-SPARE.");
    const QString lost = QStringLiteral("The link to the sensor was lost. The upload was stopped; "
                                        "the recording stays in the sensor.");
    const QStringList none;
    // A complete upload adds no message; the plain success path shows nothing.
    QTest::newRow("complete") << int(Complete) << "SPARE" << none << true << true;
    // A sensor whose service or notify characteristic is missing is reported as a failed connect.
    QTest::newRow("no notify characteristic")
        << int(NoNotify) << "NONO" << QStringList{"Unable to connect Vm731-NONO."} << false
        << false;
    QTest::newRow("no service") << int(NoService) << "NOSV"
                                << QStringList{"Unable to connect Vm731-NOSV."} << false << false;
    QTest::newRow("lost mid-transfer")
        << int(LostMidTransfer) << "SPARE" << QStringList{lost} << false << false;
    QTest::newRow("lost before @CLR")
        << int(LostBeforeClear) << "SPARE" << QStringList{notCleared} << true << false;
    // "@CLR" was written but the link dropped on it, so the clear is reported as failed even
    // though the data was saved.
    QTest::newRow("lost on @CLR") << int(LostOnClear) << "SPARE" << QStringList{notCleared} << true
                                  << true;
    QTest::newRow("@CLR unanswered")
        << int(ClearUnanswered) << "SPARE" << QStringList{notCleared} << true << true;
    QTest::newRow("cancelled") << int(Cancelled) << "SPARE" << none << false << false;
    QTest::newRow("GC unanswered")
        << int(CancelUnanswered) << "SPARE" << QStringList{"No response from Vm731-SPARE."} << false
        << false;
    // Losing the link on Cancel is no error: the user asked to stop.
    QTest::newRow("lost on GC") << int(LostOnCancel) << "SPARE" << none << false << false;
    QTest::newRow("set") << int(SetConfirmed) << "SPARE" << QStringList{"Set up SPARE."} << false
                         << false;
    QTest::newRow("set unanswered") << int(SetUnanswered) << "SPARE"
                                    << QStringList{"Unable to set up SPARE."} << false << false;
}

void TestBluezForm3::operationEnds()
{
    // Every SPARE row reuses one sensor, so the row reloads its recording and resets its faults
    // first.
    QFETCH(int, fault);
    QFETCH(QString, serial);
    QFETCH(QStringList, messages);
    QFETCH(bool, entered);
    QFETCH(bool, clearWritten);
    const QString name = QStringLiteral("Vm731-") + serial;
    freeSlots();
    if (QTest::currentTestFailed())
        return;
    // Every row starts from the sensor as configured, with its whole recording.
    QVERIFY(SimClient::reload(name));
    // Resets mute to false, lose-on to empty and pace to 0, so a row that failed before its own
    // reset at the end does not leave faults for the next row.
    for (const char *key : {"mute", "lose-on", "pace"})
        QVERIFY(
            SimClient::setFault(name, QLatin1String(key),
                                QLatin1String(key) == QLatin1String("lose-on") ? QVariant(QString())
                                : QLatin1String(key) == QLatin1String("pace")  ? QVariant(0)
                                                                               : QVariant(false)));
    // These rows slow the stream so that a cancel or a cut link lands mid-transfer.
    const bool slow = fault == LostMidTransfer || fault == Cancelled || fault == CancelUnanswered ||
                      fault == LostOnCancel;
    if (slow)
        QVERIFY(SimClient::setFault(name, QStringLiteral("pace"), 2));
    if (fault == LostOnClear)
        QVERIFY(SimClient::setFault(name, QStringLiteral("lose-on"), QStringLiteral("@CLR")));
    if (fault == LostOnCancel)
        QVERIFY(SimClient::setFault(name, QStringLiteral("lose-on"), QStringLiteral("GC")));
    if (fault == SetUnanswered)
        QVERIFY(SimClient::setFault(name, QStringLiteral("mute"), true));
    // Baselines taken now, so only this row's writes, clears, messages and windows are compared.
    const int writesBefore = int(SimClient::writes(name).size());
    const int clearsBefore = SimClient::state(name).value("clears").toInt();
    const qsizetype before = m_prompts.messages().size();
    const int windows = WindowCount;
    // For example, LostBeforeClear (4) on SPARE saves to "SPARE4.csv".
    m_prompts.saveAnswers = {m_dir.filePath(serial + QString::number(fault) + ".csv")};
    // The hook runs while the save dialog is shown, which is after the transfer and before "@CLR",
    // the only point for these two faults.
    m_prompts.onShown = [&](const ScriptedPrompts::Shown &shown) {
        if (shown.kind != ScriptedPrompts::Kind::SaveDialog)
            return;
        if (fault == LostBeforeClear) {
            SimClient::loseLink(name);
            // The session must have seen the link go before the dialog is answered; otherwise
            // "@CLR" might still be sent.
            QTRY_VERIFY(!m_form->session().linkState());
        }
        if (fault == ClearUnanswered)
            SimClient::setFault(name, QStringLiteral("mute"), true);
    };
    select(serial);
    const bool set = fault == SetConfirmed || fault == SetUnanswered;
    QTest::mouseClick(set ? m_form->Button3 : m_form->Button2, Qt::LeftButton);
    if (fault == Cancelled || fault == CancelUnanswered || fault == LostOnCancel) {
        // Waits until Button2 is enabled and at least 5 samples are decoded, so Cancel hits a
        // running transfer.
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Button2->isEnabled(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_decoder.Get_Count >= 5, 10000);
        if (fault == CancelUnanswered)
            QVERIFY(SimClient::setFault(name, QStringLiteral("mute"), true));
        QCOMPARE(m_form->Button2->text(), QString("Cancel"));
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
    }
    if (fault == LostMidTransfer) {
        QTRY_VERIFY_WITH_TIMEOUT(m_decoder.Get_Count >= 5, 10000);
        QVERIFY(SimClient::loseLink(name));
    }
    // The dialog idle and the session no longer operating: late completions must be over before
    // the checks.
    QTRY_VERIFY_WITH_TIMEOUT(idle() && !m_form->session().operating(), 30000);
    // The hook captures this row's locals by reference and must not outlive the row.
    m_prompts.onShown = nullptr;
    QTRY_VERIFY(!SimClient::state(name).value("connected").toBool());
    QTest::qWait(100); // a late report would show its message now
    QCOMPARE(m_prompts.messages().mid(before), messages);
    QVERIFY(m_form->Button1->isEnabled() && m_form->Button4->isEnabled() &&
            m_form->ComboBox1->isEnabled());
    // Any busy cursor set during the operation has to be restored on every path.
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(WindowCount, windows + (entered ? 1 : 0));
    const QList<QByteArray> writes = SimClient::writes(name).mid(writesBefore);
    QCOMPARE(writes.contains(commandBytes(QStringLiteral("@CLR"), false, m_now)), clearWritten);
    // Only a completed clear changes the counter; ClearUnanswered is skipped because a muted
    // sensor still acts on "@CLR".
    if (fault != Complete && fault != ClearUnanswered)
        QCOMPARE(SimClient::state(name).value("clears").toInt(), clearsBefore);
    // Faults are switched off again for the next row; if a check above failed, the reset at the
    // start of the next row does this instead.
    QVERIFY(SimClient::setFault(name, QStringLiteral("pace"), 0));
    QVERIFY(SimClient::setFault(name, QStringLiteral("mute"), false));
    QVERIFY(SimClient::setFault(name, QStringLiteral("lose-on"), QString()));
}

void TestBluezForm3::doubleClickOnUploadNeverCancels_data()
{
    // When the second click lands, measured from the first.
    QTest::addColumn<int>("secondClickMs");
    QTest::newRow("120 ms") << 120;
    QTest::newRow("300 ms") << 300;
}

void TestBluezForm3::doubleClickOnUploadNeverCancels()
{
    QFETCH(int, secondClickMs);
    freeSlots();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(SimClient::reload(kSpare));
    // A slower stream keeps the operation running while the second click lands.
    QVERIFY(SimClient::setFault(kSpare, QStringLiteral("pace"), 1));
    const int clears = SimClient::state(kSpare).value("clears").toInt();
    const int cancels = SimClient::state(kSpare).value("cancels").toInt();
    const int windows = WindowCount;
    const qsizetype before = m_prompts.messages().size();
    select(QStringLiteral("SPARE"));
    m_prompts.saveAnswers = {m_dir.filePath(QStringLiteral("dbl%1.csv").arg(secondClickMs))};
    // The second click lands wherever the dialog is by then: while the link comes up, or
    // just after.
    QTimer::singleShot(secondClickMs, m_form,
                       [this] { QTest::mouseClick(m_form->Button2, Qt::LeftButton); });
    QTest::mouseClick(m_form->Button2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(idle() && !m_form->session().operating(), 30000);
    // No "GC" reached the sensor, and the upload completed with exactly one clear.
    QCOMPARE(SimClient::state(kSpare).value("cancels").toInt(), cancels);
    QCOMPARE(SimClient::state(kSpare).value("clears").toInt(), clears + 1);
    QCOMPARE(WindowCount, windows + 1);
    QCOMPARE(m_prompts.messages().mid(before), QStringList());
    QVERIFY(SimClient::setFault(kSpare, QStringLiteral("pace"), 0));
}

QTEST_MAIN(TestBluezForm3)
#include "test_bluez_form3.moc"
