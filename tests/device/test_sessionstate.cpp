// The Connect dialog's states (the controls of each, the transitions refused, the states each
// operation passes through) and the upload's progress texts.
#include "device/linksession.h"
#include "device/packetdecoder.h"
#include "sim/headlessconnectview.h"
#include "sim/scriptedprompts.h"
#include "sim/sensormodel.h"
#include "sim/simulatedcentral.h"
#include "store/store.h"

#include <QTest>

using S = SessionState;
using Activity = ConnectView::Activity;
// Lets SessionState travel through QTest columns and QFETCH, alone and in the QList<S> of expected
// states.
Q_DECLARE_METATYPE(SessionState)

namespace {

// Notes the session's state each time a state's controls are complete (the pointer is the
// last control a state sets).
struct RecordingView : HeadlessConnectView
{
    // Dereferenced on every setActivity call, so it has to point at the session before the session
    // first sets an activity.
    const LinkSession *session = nullptr;
    QList<S> entered;
    // Calls the base first so the view's controls are updated, then appends the current state; a
    // state that sets no activity is not recorded, and one that sets it twice appears twice.
    void setActivity(Activity a) override
    {
        HeadlessConnectView::setActivity(a);
        entered << session->state();
    }
};

} // namespace

class TestSessionState : public QObject
{
    Q_OBJECT
private slots:
    void controlsOfEachState_data();
    void controlsOfEachState();
    void guardedTransitions_data();
    void guardedTransitions();
    void operationsPassThroughTheirStates_data();
    void operationsPassThroughTheirStates();
    void progressTextsFollowBothCounts();
};

void TestSessionState::controlsOfEachState_data()
{
    QTest::addColumn<S>("state");
    QTest::addColumn<bool>("uploadAllowed");
    QTest::addColumn<bool>("haveDevices");
    QTest::addColumn<QString>("enabled"); // Scan, Upload, Set, Close, device box
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Activity>("activity");
    // Each character of enabled is one control in the column's order, 1 for enabled; between the
    // idle rows, uploadAllowed changes only Upload and haveDevices only Set.
    QTest::newRow("idle") << S::Idle << true << true << "11111"
                          << "Upload" << Activity::None;
    QTest::newRow("idle, no slot") << S::Idle << false << true << "10111"
                                   << "Upload" << Activity::None;
    QTest::newRow("idle, no sensor") << S::Idle << false << false << "10011"
                                     << "Upload" << Activity::None;
    // While connecting or setting up, every control is disabled.
    QTest::newRow("connecting") << S::Connecting << true << true << "00000"
                                << "Upload" << Activity::Waiting;
    QTest::newRow("setting up") << S::SettingUp << true << true << "00000"
                                << "Upload" << Activity::Waiting;
    // From Transferring on, the upload button reads Cancel; only Cancellable enables it.
    QTest::newRow("transferring") << S::Transferring << true << true << "00000"
                                  << "Cancel" << Activity::Working;
    QTest::newRow("cancellable") << S::Cancellable << true << true << "01000"
                                 << "Cancel" << Activity::Working;
    // Completing and Cancelling wait with every control off.
    QTest::newRow("completing") << S::Completing << true << true << "00000"
                                << "Cancel" << Activity::Waiting;
    QTest::newRow("cancelling") << S::Cancelling << true << true << "00000"
                                << "Cancel" << Activity::Waiting;
}

void TestSessionState::controlsOfEachState()
{
    QFETCH(S, state);
    QFETCH(bool, uploadAllowed);
    QFETCH(bool, haveDevices);
    QFETCH(QString, enabled);
    // Derives the controls from the state and the two flags alone, with no session.
    const SessionControls c = controlsOf(state, uploadAllowed, haveDevices);
    QString got;
    // Builds the five-character string in the order of the enabled column.
    for (const bool on : {c.scan, c.upload, c.set, c.close, c.devices})
        got += on ? u'1' : u'0';
    QCOMPARE(got, enabled);
    QTEST(c.caption, "caption");
    QTEST(c.activity, "activity");
}

void TestSessionState::guardedTransitions_data()
{
    QTest::addColumn<S>("from");
    QTest::addColumn<S>("to");
    QTest::addColumn<bool>("allowed");
    // Among these rows, Cancelling is entered only from Cancellable.
    QTest::newRow("Cancel before it is live") << S::Transferring << S::Cancelling << false;
    QTest::newRow("Cancel once live") << S::Cancellable << S::Cancelling << true;
    QTest::newRow("Cancel during the save") << S::Completing << S::Cancelling << false;
    QTest::newRow("Cancel pressed twice") << S::Cancelling << S::Cancelling << false;
    // Once Cancelling, neither the last packet nor a second press may move the state on.
    QTest::newRow("last packet while Cancel waits") << S::Cancelling << S::Completing << false;
    QTest::newRow("Cancel armed after the end") << S::Completing << S::Cancellable << false;
    QTest::newRow("set-up becoming a transfer") << S::SettingUp << S::Transferring << false;
    // A transfer may start straight from Idle, as startTransfer does without connecting.
    QTest::newRow("tool-fed transfer") << S::Idle << S::Transferring << true;
    QTest::newRow("end without a transfer") << S::Idle << S::Completing << false;
    // Losing the link returns to Idle even while Cancel is live.
    QTest::newRow("link lost while Cancel is live") << S::Cancellable << S::Idle << true;
}

void TestSessionState::guardedTransitions()
{
    QFETCH(S, from);
    QFETCH(S, to);
    QTEST(mayEnter(from, to), "allowed");
}

void TestSessionState::operationsPassThroughTheirStates_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<S>>("states");
    // States in the order their activity was set after the scan.
    QTest::newRow("empty recording")
        << "empty" << QList<S>{S::Connecting, S::Transferring, S::Completing, S::Idle};
    QTest::newRow("cancelled") << "cancel"
                               << QList<S>{S::Connecting, S::Transferring, S::Cancellable,
                                           S::Cancelling, S::Idle};
    QTest::newRow("link lost") << "lost" << QList<S>{S::Connecting, S::Transferring, S::Idle};
    QTest::newRow("dialog gone") << "abort" << QList<S>{S::Connecting, S::Transferring, S::Idle};
    // An unconnectable sensor goes from Connecting straight back to Idle.
    QTest::newRow("sensor gone") << "gone" << QList<S>{S::Connecting, S::Idle};
    QTest::newRow("set-up") << "set" << QList<S>{S::SettingUp, S::Idle};
    // Without connecting, a tool-fed transfer starts in Transferring.
    QTest::newRow("fed by a tool") << "tool" << QList<S>{S::Transferring, S::Completing, S::Idle};
}

void TestSessionState::operationsPassThroughTheirStates()
{
    QFETCH(QString, operation);
    ResetStore();
    ScriptedPrompts prompts;
    RecordingView view;
    SimulatedCentral ble;
    PacketDecoder decoder;
    SensorModel sensor{QStringLiteral("0042")};
    LinkSession session{ble, decoder, prompts, view};
    // Set before the scan so that every setActivity call finds a session to read.
    view.session = &session;
    ble.addSensor(&sensor);
    // 5 ms between notifications keeps a 400-record transfer running while the link is lost or the
    // dialog aborted.
    ble.notifyIntervalMs = 5;
    sensor.setRecording(generateRecording(operation == "empty" ? 0 : 400));
    sensor.connectable = operation != "gone";
    session.setWriteTimeout(300);
    // A guard of 0 arms Cancel at once for the cancel row; 60000 keeps every other row out of
    // Cancellable within the 3000 ms wait.
    session.setCancelGuard(operation == "cancel" ? 0 : 60000);
    session.Button1Click();
    QVERIFY(QTest::qWaitFor([&] { return view.scanEnabled; }, 2000));
    // Drops the states the scan passed through, so only the operation's states are compared.
    view.entered.clear();
    if (operation == "set") {
        session.Button3Click();
    } else if (operation == "tool") {
        session.startTransfer();
        session.CheckProgress(); // no header: an empty recording
    } else {
        session.Button2Click();
        if (operation == "cancel") {
            QVERIFY(QTest::qWaitFor([&] { return session.cancelArmed(); }, 2000));
            session.Button2Click();
        } else if (operation == "lost") {
            // Waits for the first Get so that the link is lost in the middle of the transfer.
            QVERIFY(QTest::qWaitFor([&] { return decoder.Get_Count > 0; }, 2000));
            ble.loseLink();
        } else if (operation == "abort") {
            // Aborted right after the press.
            session.abort();
        }
    }
    // Waits for both idle and the link down, so the states entered while closing are recorded
    // before the comparison.
    QVERIFY(QTest::qWaitFor([&] { return session.state() == S::Idle && !ble.linkUp(); }, 3000));
    // Compares the whole sequence, so an extra or missing state fails as well as a wrong order.
    QTEST(view.entered, "states");
}

void TestSessionState::progressTextsFollowBothCounts()
{
    // The text after the count is kept between packets: it must change with the announced
    // count as well as with the percentage.
    HeadlessConnectView view;
    // Drives the progress object alone against a headless view, without a session.
    UploadProgress progress(view);
    progress.start();
    // The list begins with the empty text seen before the first show().
    QStringList expected{QString()};
    // 1/4 and 2/8 share 25%, and 1/3 and 1/4 share a count, so neither the count nor the
    // percentage alone tells the texts apart.
    for (const auto &[got, total] : {std::pair{0, 3}, {1, 3}, {1, 4}, {2, 8}, {7, 8}, {0, 5}}) {
        progress.show(got, total);
        expected
            << QStringLiteral("%1/%2  %3% Received.").arg(got).arg(total).arg(got * 100 / total);
    }
    QCOMPARE(view.progressTexts, expected);
    // The bar's position stays at 0 through every show(); only the texts change.
    QCOMPARE(view.progressPosition, 0);
}

// No widgets are needed, so main runs with a non-GUI application.
QTEST_GUILESS_MAIN(TestSessionState)
#include "test_sessionstate.moc"
