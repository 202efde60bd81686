// The Connect dialog's logic without widgets: the scan, the link to the chosen sensor, the
// command writes and the dialog's operations as one state (device/sessionstate.h): the upload
// with its end (the save) and its cancel, and the set-up. Form3 wires its controls to it;
// keldra-tool decode drives the same upload steps without a link.
#pragma once

#include "device/blecentral.h"
#include "device/framereceiver.h"
#include "device/sessionstate.h"
#include "device/uploadprogress.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

class ConnectView;
class PacketDecoder;
class Prompts;

// The check that decides the clear after a good save unless setClearCheck replaces it: true
// when SaveDialogFileName reads back as the recording just decoded, every sample and every
// event mark; otherwise false after an error message saying the recording stays in the sensor.
bool savedFileReadsBack(Prompts &prompts);

class LinkSession : public QObject, public PacketSink
{
    Q_OBJECT
public:
    // Upload state of the Upload button (its Tag): transferring from the start of a transfer
    // until its end (complete, empty, cancelled or stopped) is over.
    enum UploadState { Idle = 0, Transferring = 1 };

    LinkSession(BleCentral &ble, PacketDecoder &decoder, Prompts &prompts, ConnectView &view,
                QObject *parent = nullptr);

    // Writes the uploaded measurement under SaveDialogFileName; true on success. Default: Save
    // (files/writer.h).
    void setSaver(std::function<bool(Prompts &)> save) { m_save = std::move(save); }
    // The local time the date/time command is built from. Default: now.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Bound of every wait for a write completion and of the wait for the link, ms.
    void setWriteTimeout(int ms) { m_writeTimeoutMs = ms; }
    // Time after the link for an upload is up before Cancel can be pressed, ms: the repeated
    // click of a double click on Upload must not cancel it. Form3 sets the platform's
    // double-click interval.
    void setCancelGuard(int ms) { m_cancelGuardMs = ms; }
    // Decides after a good save, before the recording is entered and "@CLR" is sent, whether
    // the sensor may be cleared; false keeps the recording in the sensor (the check shows its
    // own message). Default: the saved file reads back as the recording.
    void setClearCheck(std::function<bool(Prompts &)> check) { m_clearCheck = std::move(check); }

    // Handlers of the dialog.
    void Button1Click(); // Scan Device
    void Button2Click(); // Upload / Cancel
    void Button3Click(); // Set
    void Timer1Timer();
    // The device box's selection changed: the progress display is shown only while it names
    // the sensor the progress describes.
    void deviceSelected();
    // The dialog is shown again: Upload waits for a scan, the progress display of earlier
    // uploads is gone.
    void dialogShown();
    // The dialog goes away: a running operation ends at once (no message), the link closes.
    void abort();

    // Link operations and platform reports.
    bool Connect();
    void BluetoothLE1EndDiscoverDevices(const QList<BleCentral::Device> &devices);
    // The discovery stopped with the platform's error: "BluetoothLE is not available.".
    void scanFailed();
    void BluetoothLE1Connect();
    void BluetoothLE1CharacteristicRead(BleCentral::Characteristic characteristic, int status);
    void BluetoothLE1CharacteristicWrite(BleCentral::Characteristic characteristic, int status);
    void EnableNotify(bool en);
    void SendCommand(const QString &str, bool tsync);
    void closeLink();

    // Upload steps 3 to 5 (counters 0, buttons and progress display), run once the link for an
    // upload has been asked for; keldra-tool decode runs them without a link.
    void startTransfer();
    // The frame receiver's hand-over (PacketSink).
    bool CheckPacket(int32_t count, const uint8_t *buff) override;
    void CheckProgress() override;

    FrameReceiver &receiver() { return m_receiver; }
    QTimer &timer() { return m_timer1; }
    const QString &deviceName() const { return m_deviceName; }
    void setDeviceName(const QString &name);
    SessionState state() const { return m_state; }
    UploadState uploadState() const;
    bool linkState() const { return m_link == Link::Up; }
    const QString &pendingCommand() const { return m_pending; }
    // True while a wait for a write (or for the set-up to go out) is running.
    bool busy() const { return m_busy; }
    // True while an operation (upload, cancel, set-up, the link coming up) is running.
    bool operating() const { return m_state != SessionState::Idle; }
    // True while Cancel can be pressed in the running upload.
    bool cancelArmed() const { return m_state == SessionState::Cancellable; }

signals:
    // A report changed the write-done flag or the link state (wakes the waits).
    void linkEvent();

private:
    // How a wait for a write ended.
    enum class WriteResult { Confirmed, Refused, Lost, TimedOut };
    // The link state: down (never up since Connect, or closed), up, or lost (went down by
    // itself since the last Connect; closing it leaves that known until the next Connect).
    enum class Link { Down, Up, Lost };

    // Enters next if it may follow the current state and shows its controls; false (and
    // nothing changed) otherwise. Entering idle also ends what the operation had running.
    bool enter(SessionState next);
    void beginTransfer(bool linked);
    void endEmpty();

    void onLinkLost();
    bool reportConnectFailure(); // "Unable to connect %s."; false
    bool findSensor();
    void Upload();
    void Cancel();
    void completeTransfer();
    bool saveUpload();
    bool clearSensor();
    void endTransfer();
    void armCancel();
    void linkUpTimedOut();
    WriteResult waitForWrite(const QString &text);
    WriteResult waitForWrite(int sequence);
    bool waitUntil(const std::function<bool()> &done, int timeoutMs);

    BleCentral &m_ble;
    PacketDecoder &m_decoder;
    Prompts &m_prompts;
    ConnectView &m_view;
    FrameReceiver m_receiver;
    QTimer m_timer1;
    std::function<bool(Prompts &)> m_save;
    std::function<bool(Prompts &)> m_clearCheck;
    std::function<QDateTime()> m_clock;
    int m_writeTimeoutMs;
    int m_cancelGuardMs;
    QTimer m_cancelGuard; // arms Cancel
    QTimer m_linkUpLimit; // bounds the wait for the link of an upload

    QList<BleCentral::Device> m_devices;
    QString m_selectedSerial;
    QString m_deviceName;
    BleCentral::Device m_sensor = -1;
    BleCentral::Service m_service = -1;
    BleCentral::Characteristic m_notify = -1;
    BleCentral::Characteristic m_write = -1;
    Link m_link = Link::Down;
    QString m_pending;
    int m_writesSent = 0; // writes asked for since the last Connect
    int m_writesDone = 0; // completions reported since then (they come in order)
    bool m_lastWriteOk = false;
    SessionState m_state = SessionState::Idle;
    // A nested wait for a write is running (Set's, "@CLR"'s or "GC"'s): a stretch of the call
    // stack inside three states, not a state of its own; only busy() reads it.
    bool m_busy = false;
    // The dialog went away while an operation ran: its waits end and it closes the link
    // itself; cleared when idle.
    bool m_aborted = false;
    bool m_linkedTransfer = false; // the running transfer came over a link (not fed by a tool)
    bool m_uploadAllowed = false;  // Upload's state when idle
    UploadProgress m_progress;
};
