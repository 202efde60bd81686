// The Connect dialog at every point an operation can end (success, failure, time-out, Cancel,
// a lost link, the dialog going away): afterwards it is idle and unlinked and has said what the
// operator must know exactly once. Also: a double click on Upload never cancels, waits look
// busy, texts fit their controls, the progress display belongs to its sensor.
#include "tests/device/connect/rig.h"

#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Each value names one way an operation can be made to end. The order matters: operationEnds
// treats every value from SetConfirmed onward as a Set run (fault >= SetConfirmed), so new Set
// faults must go after SetConfirmed and every other fault before it.
enum Fault {
    None,
    EmptyRecording,
    SaveCancelled,
    SaveFails,
    NoService,
    NoWrite,
    NoNotify,
    Refused,
    RefusedInDiscovery,
    LinkNeverUp,
    LostAfterHeader,
    LostMidTransfer,
    LostBeforeClear,
    LostOnClear,
    ClearUnanswered,
    ClearCheckFails,
    Cancelled,
    CancelUnanswered,
    LostOnCancel,
    HiddenMidTransfer,
    HiddenDuringClear,
    SetConfirmed,
    SetUnanswered,
    SetLost,
    SetRefused,
    SetNoNotify,
};

// Expected in the rows where the upload was saved and entered but the clear did not complete: lost
// before or on @CLR, @CLR unanswered, and the dialog hidden while clearing.
const QString kNotCleared = QStringLiteral("Data saved. Unable to clear the data in Vm731-0042.");
const QString kRefused = QStringLiteral("Unable to connect Vm731-0042.");
const QString kLost = QStringLiteral("The link to the sensor was lost. The upload was stopped; "
                                     "the recording stays in the sensor.");
// Posted by the clear check that operationEnds installs for ClearCheckFails; that row expects it
// as the only message.
const QString kCheckFailed = QStringLiteral("read-back check failed");

} // namespace

class TestForm3Ends : public QObject
{
    Q_OBJECT
private slots:
    void operationEnds_data();
    void operationEnds();
    void doubleClickOnUploadNeverCancels_data();
    void doubleClickOnUploadNeverCancels();
    void waitsLookBusy_data();
    void waitsLookBusy();
    void textsFitTheirControls();
    void fixedSizeOffersNoMaximise();
    void progressBelongsToItsSensor();
};

// Columns: messages is the exact list of prompts shown, compared whole, so each must appear
// exactly once and nothing else may; entered is whether one window was opened for the saved
// upload; clearSent is whether the framed @CLR command reached the sensor's writes.
void TestForm3Ends::operationEnds_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("entered"); // the upload was saved and entered
    QTest::addColumn<bool>("clearSent");
    const QStringList none;
    // The full path: data saved, entered and cleared, with nothing said.
    QTest::newRow("complete") << int(None) << none << true << true;
    QTest::newRow("empty recording")
        << int(EmptyRecording) << QStringList{"No data recorded."} << false << false;
    QTest::newRow("save dialog cancelled") << int(SaveCancelled) << none << false << false;
    QTest::newRow("save fails") << int(SaveFails) << QStringList{"Unable to create file."} << false
                                << false;
    QTest::newRow("no service") << int(NoService) << QStringList{kRefused} << false << false;
    QTest::newRow("no write characteristic")
        << int(NoWrite) << QStringList{kRefused} << false << false;
    QTest::newRow("no notify characteristic")
        << int(NoNotify) << QStringList{kRefused} << false << false;
    QTest::newRow("connect refused") << int(Refused) << QStringList{kRefused} << false << false;
    QTest::newRow("refused in service discovery")
        << int(RefusedInDiscovery) << QStringList{kRefused} << false << false;
    QTest::newRow("link never up") << int(LinkNeverUp) << QStringList{kRefused} << false << false;
    QTest::newRow("lost after the header")
        << int(LostAfterHeader) << QStringList{kLost} << false << false;
    QTest::newRow("lost mid-transfer")
        << int(LostMidTransfer) << QStringList{kLost} << false << false;
    // The link drops while the save dialog is open, so the data is entered but @CLR is never
    // written.
    QTest::newRow("lost before @CLR")
        << int(LostBeforeClear) << QStringList{kNotCleared} << true << false;
    QTest::newRow("lost on @CLR") << int(LostOnClear) << QStringList{kNotCleared} << true << true;
    QTest::newRow("@CLR unanswered")
        << int(ClearUnanswered) << QStringList{kNotCleared} << true << true;
    // The check refuses before @CLR is written, so the data is entered, nothing is cleared, and
    // only the check's own notice is shown.
    QTest::newRow("clear check fails")
        << int(ClearCheckFails) << QStringList{kCheckFailed} << true << false;
    QTest::newRow("cancelled") << int(Cancelled) << none << false << false;
    QTest::newRow("GC unanswered")
        << int(CancelUnanswered) << QStringList{"No response from Vm731-0042."} << false << false;
    // An ending caused by losing the link while the Cancel command is pending is expected to be
    // silent.
    QTest::newRow("lost on GC") << int(LostOnCancel) << none << false << false;
    QTest::newRow("dialog hidden mid-transfer") << int(HiddenMidTransfer) << none << false << false;
    QTest::newRow("dialog hidden while clearing")
        << int(HiddenDuringClear) << QStringList{kNotCleared} << true << true;
    QTest::newRow("set") << int(SetConfirmed) << QStringList{"Set up 0042."} << false << false;
    QTest::newRow("set unanswered")
        << int(SetUnanswered) << QStringList{"Unable to set up 0042."} << false << false;
    QTest::newRow("set, lost on the command")
        << int(SetLost) << QStringList{"Unable to set up 0042."} << false << false;
    QTest::newRow("set, refused") << int(SetRefused) << QStringList{kRefused} << false << false;
    QTest::newRow("set, no notify characteristic")
        << int(SetNoNotify) << QStringList{kRefused} << false << false;
}

// Builds a rig with one sensor, applies the fault's set-up, starts Upload or Set, injects any
// mid-run event, then waits for idle and checks messages, entered windows, the @CLR write, the
// controls and the link.
void TestForm3Ends::operationEnds()
{
    QFETCH(int, fault);
    QFETCH(QStringList, messages);
    QFETCH(bool, entered);
    QFETCH(bool, clearSent);
    QTemporaryDir dir;
    Rig rig;
    // As on QtBluetooth: finding the services opens the link.
    rig.ble.linkInDiscovery = fault != Refused && fault != LinkNeverUp;
    // These faults must act during a long transfer: 400 samples sent as 31-byte notifications
    // every 3 ms, against 20 samples otherwise and none for an empty recording.
    const bool slow = fault == Cancelled || fault == CancelUnanswered || fault == LostOnCancel ||
                      fault == HiddenMidTransfer || fault == LostMidTransfer;
    SensorModel *sensor =
        rig.addSensor(QStringLiteral("0042"), fault == EmptyRecording ? 0 : (slow ? 400 : 20));
    if (slow) {
        sensor->notificationSize = 31;
        rig.ble.notifyIntervalMs = 3;
    }
    sensor->offersService = fault != NoService;
    sensor->hasWriteCharacteristic = fault != NoWrite;
    sensor->hasNotifyCharacteristic = fault != NoNotify && fault != SetNoNotify;
    sensor->connectable = fault != Refused && fault != RefusedInDiscovery && fault != SetRefused;
    // The link comes up only after 2000 ms and discovery does not open it here; the row expects
    // the refusal message.
    if (fault == LinkNeverUp)
        rig.ble.connectDelayMs = 2000;
    // The link drops after the first packet, the header.
    if (fault == LostAfterHeader)
        sensor->loseLinkAfterPacket = 0;
    if (fault == LostOnClear)
        sensor->loseLinkOnCommand = QStringLiteral("@CLR");
    if (fault == LostOnCancel)
        sensor->loseLinkOnCommand = QStringLiteral("GC");
    // The sensor never completes a write, so the dialog has to end the wait itself.
    if (fault == SetUnanswered || fault == CancelUnanswered)
        sensor->neverCompleteWrite = true;
    // The drop is keyed on the exact text the form builds for its set-up command.
    if (fault == SetLost)
        sensor->loseLinkOnCommand = rig.form->setupCommandText();
    // Replaces the clear check with one that posts kCheckFailed and refuses.
    if (fault == ClearCheckFails)
        rig.form->session().setClearCheck([](Prompts &p) {
            p.notice(kCheckFailed);
            return false;
        });
    // Empty answer: the save dialog is cancelled. A path inside the missing subdirectory "no": the
    // file cannot be created. Otherwise a writable file in the temporary directory.
    rig.prompts.saveAnswers << (fault == SaveCancelled ? QString()
                                : fault == SaveFails   ? dir.filePath(QStringLiteral("no/up.csv"))
                                                       : dir.filePath(QStringLiteral("up.csv")));
    // What happens while the save dialog is open.
    rig.prompts.onShown = [&](const ScriptedPrompts::Shown &s) {
        // Only the save dialog matters: it is shown after the data has arrived and before @CLR, so
        // these faults land between saving and clearing.
        if (s.kind != ScriptedPrompts::Kind::SaveDialog)
            return;
        if (fault == LostBeforeClear)
            rig.ble.loseLink();
        if (fault == ClearUnanswered)
            sensor->neverCompleteWrite = true;
        if (fault == HiddenDuringClear) {
            sensor->neverCompleteWrite = true;
            // Hidden 20 ms later, while the unanswered @CLR write is still pending.
            QTimer::singleShot(20, rig.form.get(), [&] { rig.form->hide(); });
        }
    };
    QVERIFY(rig.showAndScan());
    const bool set = fault >= SetConfirmed;
    // Button3 starts Set, Button2 starts Upload.
    rig.click(set ? "Button3" : "Button2");
    // Button2 acts as Cancel only once the upload is live, so the test waits for that and for two
    // decoded packets before pressing it again.
    if (fault == Cancelled || fault == CancelUnanswered || fault == LostOnCancel) {
        QVERIFY(rig.cancelLive());
        QTRY_VERIFY(rig.decoder.Get_Count >= 2);
        rig.click("Button2");
    }
    if (fault == LostMidTransfer) {
        // Waiting for five packets makes the loss fall mid-transfer rather than at the header.
        QTRY_VERIFY(rig.decoder.Get_Count >= 5);
        rig.ble.loseLink();
    }
    if (fault == HiddenMidTransfer) {
        QTRY_VERIFY(rig.decoder.Get_Count >= 2);
        rig.form->hide();
    }
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 5000));
    // A second check after the wait catches anything queued that would leave idle again.
    QTest::qWait(20); // anything still queued (a late report) has run
    QVERIFY(rig.idle());
    QCOMPARE(rig.prompts.messages(), messages);
    // WindowCount is read as 1 when the upload was entered and 0 otherwise.
    QCOMPARE(WindowCount, entered ? 1 : 0);
    // The exact bytes of one @CLR write: 0x02, the command text, 0x03.
    QCOMPARE(sensor->writes.contains(QByteArray("\x02@CLR\x03")), clearSent);
    // When @CLR was never written, the sensor must report no clear either.
    if (!clearSent)
        QCOMPARE(sensor->clears, 0);
    // Hidden-dialog and Set runs are left out of this check.
    if (!set && fault != HiddenMidTransfer && fault != HiddenDuringClear) {
        // Idle in the state the upload left: Upload and Set pressable again, closing allowed.
        QVERIFY(rig.form->Button2->isEnabled());
        QVERIFY(rig.form->Button3->isEnabled());
        rig.click("Button4");
        QVERIFY(!rig.form->isVisible());
    }
    // Every ending, whatever its kind, must leave the sensor unlinked.
    QVERIFY(!sensor->linked());
}

// Link delays of 0 and 200 ms crossed with second clicks at 120 and 300 ms, so with the 200 ms
// link the second click falls both before and after the link is up.
void TestForm3Ends::doubleClickOnUploadNeverCancels_data()
{
    QTest::addColumn<int>("connectMs");
    QTest::addColumn<int>("secondClickMs");
    QTest::newRow("link up at once, 120 ms") << 0 << 120;
    QTest::newRow("link up at once, 300 ms") << 0 << 300;
    QTest::newRow("link up after 200 ms, 120 ms") << 200 << 120;
    QTest::newRow("link up after 200 ms, 300 ms") << 200 << 300;
}

void TestForm3Ends::doubleClickOnUploadNeverCancels()
{
    QFETCH(int, connectMs);
    QFETCH(int, secondClickMs);
    QTemporaryDir dir;
    Rig rig;
    rig.ble.connectDelayMs = connectMs;
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), 300);
    sensor->notificationSize = 31;
    rig.ble.notifyIntervalMs = 3;
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << dir.filePath(QStringLiteral("up.csv"));
    rig.click("Button2");
    QVERIFY(!rig.form->Button2->isEnabled());
    QTest::qWait(secondClickMs);
    rig.click("Button2");
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 10000));
    QVERIFY(!sensor->commands.contains(QStringLiteral("GC")));
    QCOMPARE(sensor->clears, 1);
    QCOMPARE(WindowCount, 1);
    QVERIFY(rig.prompts.messages().isEmpty());

    // A deliberate Cancel in the next upload still works once it is live.
    sensor->setRecording(generateRecording(300));
    rig.click("Button2");
    // Once the upload is live, Button2 does cancel, and exactly one cancel reaches the sensor.
    QVERIFY(rig.cancelLive());
    rig.click("Button2");
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 5000));
    QCOMPARE(sensor->cancels, 1);
}

void TestForm3Ends::waitsLookBusy_data()
{
    // Three waits on a write the sensor never completes.
    QTest::addColumn<int>("fault");
    QTest::newRow("waiting for GC") << int(CancelUnanswered);
    QTest::newRow("waiting for @CLR") << int(ClearUnanswered);
    QTest::newRow("waiting for the set-up command") << int(SetUnanswered);
}

// A 400 ms write timeout lets each wait end by itself. A probe fired in the middle of the wait
// records every sign that the dialog is not busy, then tries to press Upload and close the dialog.
// The wait must end with exactly one message.
void TestForm3Ends::waitsLookBusy()
{
    QFETCH(int, fault);
    QTemporaryDir dir;
    Rig rig;
    // Five samples bring the @CLR wait on quickly; the Upload paths that are cancelled need a
    // transfer long enough to cancel.
    SensorModel *sensor = rig.addSensor(QStringLiteral("0042"), fault == ClearUnanswered ? 5 : 400);
    sensor->notificationSize = 31;
    rig.ble.notifyIntervalMs = 3;
    rig.form->session().setWriteTimeout(400);
    rig.prompts.saveAnswers << dir.filePath(QStringLiteral("up.csv"));
    // Writes stop completing once the save dialog is shown, so the @CLR write that follows is left
    // unanswered.
    rig.prompts.onShown = [&](const ScriptedPrompts::Shown &s) {
        if (s.kind == ScriptedPrompts::Kind::SaveDialog)
            sensor->neverCompleteWrite = true;
    };
    QVERIFY(rig.showAndScan());
    // Sampled in the middle of the wait: nothing can be pressed, the pointer says "wait", and
    // neither a press on Upload/Cancel nor closing the dialog changes anything.
    QStringList seen;
    // The probe fires later for the GC wait, which starts only after the upload is live and
    // cancelled. seen stays empty only if every check passes.
    QTimer::singleShot(fault == CancelUnanswered ? 1200 : 150, rig.form.get(), [&] {
        Form3 &f = *rig.form;
        if (!f.session().busy())
            seen << "not waiting";
        for (QWidget *w : {(QWidget *)f.Button1, (QWidget *)f.Button2, (QWidget *)f.Button3,
                           (QWidget *)f.Button4, (QWidget *)f.ComboBox1})
            if (w->isEnabled())
                seen << w->objectName();
        if (f.cursor().shape() != Qt::WaitCursor)
            seen << "cursor";
        rig.click("Button2");
        // Closing during the wait must be refused; a dialog that ends up hidden is recorded as
        // "closed".
        f.close();
        if (!f.isVisible())
            seen << "closed";
    });
    if (fault == SetUnanswered) {
        // For Set, writes never complete from the start, so the set-up command is what waits.
        sensor->neverCompleteWrite = true;
        rig.click("Button3");
    } else {
        rig.click("Button2");
        // The upload first goes live with writes working, then writes stop so the Cancel command
        // goes unanswered.
        if (fault == CancelUnanswered) {
            QVERIFY(rig.cancelLive());
            sensor->neverCompleteWrite = true;
            rig.click("Button2");
        }
    }
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 5000));
    QCOMPARE(seen, QStringList());
    QCOMPARE(rig.prompts.messages().size(), 1);
    // Only the GC wait sends a cancel.
    QCOMPARE(sensor->cancels, fault == CancelUnanswered ? 1 : 0);
}

// Labels are checked against their contents width and combo items against the edit field their
// style draws. Edit1 keeps 8 pixels in hand for its two widest values, and Label4 is checked with
// the longest progress text. Every control lies inside the client area, and each pair is checked
// once (j > i) for overlap.
void TestForm3Ends::textsFitTheirControls()
{
    Rig rig;
    rig.form->show();
    Form3 &f = *rig.form;
    const QRect client = f.rect();
    for (QLabel *l : {f.Label1, f.Label2, f.Label3, f.Label5, f.Label6, f.Label7}) {
        QVERIFY2(l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text()),
                 qPrintable(l->text()));
        QVERIFY(client.contains(l->geometry()));
    }
    for (QComboBox *c : {f.ComboBox2, f.ComboBox3, f.ComboBox4, f.ComboBox5}) {
        // The style's edit-field rectangle is narrower than the whole combo because of the
        // drop-down arrow, so that rectangle, not rect(), is what the text must fit.
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.rect = c->rect();
        const QRect field =
            c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        for (int i = 0; i < c->count(); ++i)
            QVERIFY2(field.width() >= c->fontMetrics().horizontalAdvance(c->itemText(i)),
                     qPrintable(c->itemText(i)));
        QVERIFY(client.contains(c->geometry()));
    }
    for (const QString &text : {QStringLiteral("11.0mm"), QStringLiteral(" 3.0mm")})
        QVERIFY(f.Edit1->width() - 8 >= f.Edit1->fontMetrics().horizontalAdvance(text));
    f.Label4->setText(QStringLiteral("10000/10000  100% Received."));
    QVERIFY(f.Label4->width() >= f.Label4->fontMetrics().horizontalAdvance(f.Label4->text()));
    // The right-hand controls end before the button column and overlap nothing.
    const QList<QWidget *> all{f.Button1, f.ComboBox1, f.ComboBox2, f.Label3,    f.Edit1,
                               f.UpDown1, f.ComboBox3, f.Label6,    f.ComboBox4, f.ComboBox5,
                               f.Button2, f.Button3,   f.Button4,   f.Label4,    f.ProgressBar1};
    for (int i = 0; i < all.size(); ++i) {
        QVERIFY(client.contains(all[i]->geometry()));
        for (int j = i + 1; j < all.size(); ++j)
            QVERIFY2(!all[i]->geometry().intersects(all[j]->geometry()),
                     qPrintable(all[i]->objectName() + " " + all[j]->objectName()));
    }
}

// Minimum and maximum are both 418×270, so the size is fixed; the flags keep Close but offer
// neither Maximise nor Minimise.
void TestForm3Ends::fixedSizeOffersNoMaximise()
{
    Rig rig;
    rig.form->show();
    const Qt::WindowFlags flags = rig.form->windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(rig.form->minimumSize(), QSize(418, 270));
    QCOMPARE(rig.form->maximumSize(), QSize(418, 270));
}

// Two three-sample sensors. With no save answer queued, the save dialog is cancelled, yet the
// "3/3" progress stays. The label and bar show only while their own sensor is selected, through a
// rescan too, and an upload from the other sensor moves them to it.
void TestForm3Ends::progressBelongsToItsSensor()
{
    Rig rig;
    rig.addSensor(QStringLiteral("0042"), 3);
    rig.addSensor(QStringLiteral("A7"), 3);
    QVERIFY(rig.showAndScan());
    rig.click("Button2"); // the save dialog is cancelled: the progress stays
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 5000));
    QCOMPARE(rig.form->Label4->text(), QStringLiteral("3/3  100% Received."));
    QVERIFY(rig.form->Label4->isVisible());
    rig.combo("ComboBox1")->setCurrentIndex(1);
    QVERIFY(!rig.form->Label4->isVisible());
    QVERIFY(!rig.form->ProgressBar1->isVisible());
    rig.combo("ComboBox1")->setCurrentIndex(0);
    QVERIFY(rig.form->Label4->isVisible());
    QVERIFY(rig.form->ProgressBar1->isVisible());
    // A new scan lists the sensors again; the progress shows only with its sensor selected.
    rig.click("Button1");
    QVERIFY(!rig.form->Label4->isVisible());
    // Button1 is enabled again only when the scan has finished.
    QTRY_VERIFY(rig.button("Button1")->isEnabled());
    QCOMPARE(rig.combo("ComboBox1")->currentText(), QStringLiteral("0042"));
    QVERIFY(rig.form->Label4->isVisible());
    // An upload from the other sensor makes the display its own.
    rig.combo("ComboBox1")->setCurrentIndex(1);
    rig.click("Button2");
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 5000));
    QVERIFY(rig.form->Label4->isVisible());
    rig.combo("ComboBox1")->setCurrentIndex(0);
    QVERIFY(!rig.form->Label4->isVisible());
}

QTEST_MAIN(TestForm3Ends)
#include "test_form3_ends.moc"
