// The Connect dialog's scan, link, command writes and the waits for their completion.
#include "device/linksession.h"
#include "common/eventwait.h"
#include "common/prompts.h"
#include "device/commands.h"
#include "device/connectview.h"
#include "device/packetdecoder.h"
#include "device/protocol.h"
#include "files/reader.h"
#include "files/writer.h"
#include "store/store.h"

#include <QEventLoop>

namespace {

// Compares case-insensitively, so a UUID reported in upper- or lower-case hex matches the protocol
// constant either way.
bool sameUuid(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Cancel stays dead this long after the link for an upload is up unless told otherwise, ms.
constexpr int CANCEL_GUARD_DEFAULT_MS = 500;

} // namespace

// The default clear check: it returns true only when SavedFileMatches accepts the file just saved;
// otherwise it reports the error and returns false, so completeTransfer sends no "@CLR" and the
// recording stays in the sensor.
bool savedFileReadsBack(Prompts &prompts)
{
    if (SavedFileMatches(SaveDialogFileName))
        return true;
    prompts.error(QStringLiteral("The recording was saved but could not be verified. "
                                 "It is still in the sensor."));
    return false;
}

// The receiver gets this session as its sink, so every complete frame reaches CheckPacket and
// CheckProgress. Saving, the clear check and the clock are held as callables that default to Save,
// savedFileReadsBack and the current time.
LinkSession::LinkSession(BleCentral &ble, PacketDecoder &decoder, Prompts &prompts,
                         ConnectView &view, QObject *parent)
    : QObject(parent), m_ble(ble), m_decoder(decoder), m_prompts(prompts), m_view(view),
      m_receiver(this), m_save([](Prompts &p) { return Save(p); }),
      m_clearCheck(savedFileReadsBack), m_clock([] { return QDateTime::currentDateTime(); }),
      m_writeTimeoutMs(WRITE_WAIT_TIMEOUT_MS), m_cancelGuardMs(CANCEL_GUARD_DEFAULT_MS),
      m_progress(view)
{
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    // Repeating, but Timer1Timer stops it on its first tick, so it fires once per scan.
    m_timer1.setSingleShot(false);
    m_cancelGuard.setSingleShot(true);
    m_linkUpLimit.setSingleShot(true);
    connect(&m_timer1, &QTimer::timeout, this, &LinkSession::Timer1Timer);
    // When the guard runs out, the session enters Cancellable, and only then does Button2 act as
    // Cancel.
    connect(&m_cancelGuard, &QTimer::timeout, this, &LinkSession::armCancel);
    connect(&m_linkUpLimit, &QTimer::timeout, this, &LinkSession::linkUpTimedOut);
    connect(&m_ble, &BleCentral::discoveryEnded, this,
            &LinkSession::BluetoothLE1EndDiscoverDevices);
    connect(&m_ble, &BleCentral::discoveryFailed, this, &LinkSession::scanFailed);
    connect(&m_ble, &BleCentral::connected, this, &LinkSession::BluetoothLE1Connect);
    // Sensor notifications arrive through valueChanged and go to the frame receiver.
    connect(&m_ble, &BleCentral::valueChanged, this, &LinkSession::BluetoothLE1CharacteristicRead);
    connect(&m_ble, &BleCentral::written, this, &LinkSession::BluetoothLE1CharacteristicWrite);
    connect(&m_ble, &BleCentral::linkLost, this, &LinkSession::onLinkLost);
}

void LinkSession::setDeviceName(const QString &name)
{
    m_deviceName = name;
    // The decoder gets the same name, so both refer to the sensor being linked.
    m_decoder.setDeviceName(name);
}

// ---- Scan

void LinkSession::Button1Click()
{
    // A scan is refused while a link, transfer or set-up is running.
    if (m_state != SessionState::Idle)
        return;
    m_view.setScanEnabled(false);
    m_view.setUploadEnabled(false);
    m_view.setSetEnabled(false);
    m_view.clearDevices();
    // The list is empty now; the progress display is told so while idle.
    deviceSelected();
    // If discovery cannot start, only Scan comes back; Upload and Set stay disabled.
    if (!m_ble.startDiscovery(DISCOVERY_TIMEOUT_MS)) {
        m_prompts.notice(QStringLiteral("BluetoothLE is not available."));
        m_view.setScanEnabled(true);
        return;
    }
    // A backstop: Timer1Timer cancels a discovery that has not ended by this time.
    m_timer1.start(SCAN_SAFETY_TIMER_MS);
}

void LinkSession::Timer1Timer()
{
    m_timer1.stop();
    m_ble.cancelDiscovery();
}

void LinkSession::BluetoothLE1EndDiscoverDevices(const QList<BleCentral::Device> &devices)
{
    m_timer1.stop();
    m_view.setScanEnabled(true);
    // Every discovered device is kept, listed or not; findSensor later searches this list by full
    // name.
    m_devices = devices;
    const QString prefix = QLatin1String(SENSOR_NAME_PREFIX);
    // Only paired devices whose names begin with the prefix are listed, by the part after it: with
    // "Vm731-" as prefix, "Vm731-A12" is shown as "A12".
    for (const BleCentral::Device d : devices) {
        const QString name = m_ble.deviceName(d);
        if (m_ble.devicePaired(d) && name.left(SENSOR_NAME_PREFIX_LENGTH) == prefix)
            m_view.addDevice(name.mid(SENSOR_NAME_PREFIX_LENGTH));
    }
    if (m_view.deviceCount() > 0) {
        m_view.selectDevice(0);
        // Upload is enabled only when SetFreeNo returns true; Set needs just a listed device.
        m_uploadAllowed = SetFreeNo();
        m_view.setUploadEnabled(m_uploadAllowed);
        m_view.setSetEnabled(true);
    } else {
        m_view.selectDevice(-1);
        m_uploadAllowed = false;
        m_prompts.notice(QStringLiteral("No connectable device found."));
    }
    deviceSelected();
}

void LinkSession::scanFailed()
{
    // As a discovery that could not start; the old device list stays in use.
    m_timer1.stop();
    m_view.setScanEnabled(true);
    m_view.selectDevice(-1);
    m_uploadAllowed = false;
    m_prompts.notice(QStringLiteral("BluetoothLE is not available."));
    deviceSelected();
}

// ---- Progress display

void LinkSession::deviceSelected()
{
    // During a transfer the display belongs to the transfer and is left alone.
    if (m_state == SessionState::Idle)
        m_progress.reselect();
}

void LinkSession::dialogShown()
{
    m_uploadAllowed = false;
    m_progress.forget();
}

// ---- Link

bool LinkSession::Connect()
{
    // The serial is read from the combo box on every Connect, and the full name is rebuilt from
    // it.
    m_selectedSerial = m_view.selectedSerial();
    // A loss from an earlier link must not end the waits of this one; those waits check for Lost.
    if (m_link == Link::Lost)
        m_link = Link::Down;
    // The counters restart so that sequence 1 is the first write of this link, which Button3Click
    // waits for.
    m_writesSent = m_writesDone = 0;
    setDeviceName(QLatin1String(SENSOR_NAME_PREFIX) + m_selectedSerial);
    if (!findSensor()) {
        // Service discovery may have opened the link: it must not stay up unused.
        if (m_sensor >= 0)
            m_ble.disconnectDevice(m_sensor);
        return reportConnectFailure();
    }
    if (!m_ble.connectDevice(m_sensor))
        return reportConnectFailure();
    return true;
}

// The sensor named DeviceName in the device list, its service and both characteristics; true
// when all four were found.
bool LinkSession::findSensor()
{
    // Only the first device with a matching name is examined (the loop breaks after it), even if
    // it lacks the service.
    bool device = false, service = false, notify = false, write = false;
    m_sensor = -1;
    for (const BleCentral::Device d : std::as_const(m_devices)) {
        if (m_ble.deviceName(d) != m_deviceName)
            continue;
        device = true;
        m_sensor = d;
        m_ble.discoverServices(d);
        // m_sensor is already set here, so Connect disconnects whatever service discovery opened.
        if (m_ble.connectFailed(d))
            return false;
        for (const BleCentral::Service s : m_ble.services(d)) {
            if (!sameUuid(m_ble.serviceUuid(s), SENSOR_SERVICE_UUID))
                continue;
            service = true;
            m_service = s;
            for (const BleCentral::Characteristic c : m_ble.serviceCharacteristics(s)) {
                const QString uuid = m_ble.characteristicUuid(c);
                if (sameUuid(uuid, SENSOR_NOTIFY_UUID)) {
                    m_notify = c;
                    notify = true;
                } else if (sameUuid(uuid, SENSOR_WRITE_UUID)) {
                    m_write = c;
                    write = true;
                }
            }
        }
        break;
    }
    return device && service && notify && write;
}

bool LinkSession::reportConnectFailure()
{
    m_prompts.notice(QStringLiteral("Unable to connect %1.").arg(m_deviceName));
    return false;
}

void LinkSession::BluetoothLE1Connect()
{
    m_link = Link::Up;
    EnableNotify(true);
    if (!m_pending.isEmpty())
        SendCommand(m_pending, true);
    // The link-up limit runs only for an upload; once the link is up it gives way to the cancel
    // guard, which arms Cancel after m_cancelGuardMs (500 ms by default).
    if (uploadState() == Transferring && m_linkUpLimit.isActive()) {
        m_linkUpLimit.stop();
        m_cancelGuard.start(m_cancelGuardMs);
    }
    // Wakes any waitUntil so it rechecks its condition.
    emit linkEvent();
}

void LinkSession::EnableNotify(bool en)
{
    if (m_link == Link::Up)
        m_ble.setNotification(m_sensor, m_notify, en);
}

void LinkSession::closeLink()
{
    // Notifications go off first, while m_link is still Up; EnableNotify does nothing otherwise. A
    // Lost link stays Lost.
    EnableNotify(false);
    if (m_sensor >= 0)
        m_ble.disconnectDevice(m_sensor);
    if (m_link == Link::Up)
        m_link = Link::Down;
}

void LinkSession::onLinkLost()
{
    m_link = Link::Lost;
    emit linkEvent();
    // A running wait or the end of a transfer finishes the sequence itself.
    if (!transferLive(m_state))
        return;
    endTransfer();
    m_prompts.notice(QStringLiteral(
        "The link to the sensor was lost. The upload was stopped; the recording stays in the "
        "sensor."));
}

void LinkSession::linkUpTimedOut()
{
    if (!transferLive(m_state) || m_link == Link::Up)
        return;
    endTransfer();
    reportConnectFailure();
}

void LinkSession::BluetoothLE1CharacteristicRead(BleCentral::Characteristic characteristic,
                                                 int status)
{
    // Failed reads, values arriving while the link is not up and other characteristics are
    // dropped.
    if (status != BleCentral::GATT_SUCCESS || m_link != Link::Up || characteristic != m_notify ||
        !sameUuid(m_ble.characteristicUuid(characteristic), SENSOR_NOTIFY_UUID))
        return;
    // A copy: nested handlers may replace the platform's value meanwhile.
    const QByteArray value = m_ble.characteristicValue(characteristic);
    m_receiver.feed(value);
}

void LinkSession::BluetoothLE1CharacteristicWrite(BleCentral::Characteristic, int status)
{
    // Each completion counts whatever characteristic it was for; only the latest status is kept.
    ++m_writesDone;
    m_lastWriteOk = status == BleCentral::GATT_SUCCESS;
    emit linkEvent();
}

// ---- Commands and waits

void LinkSession::SendCommand(const QString &str, bool tsync)
{
    // Nothing is counted when nothing goes out, so waitForWrite(text) then returns Lost without
    // waiting.
    if (m_link != Link::Up || str.isEmpty())
        return;
    ++m_writesSent;
    m_ble.writeCharacteristic(m_sensor, m_write, commandBytes(str, tsync, m_clock()));
}

bool LinkSession::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // Every event runs meanwhile, the operator's too: the controls that could start or end
    // anything are disabled by the caller, so a click on them is dropped, not kept for later.
    return waitForCondition(this, &LinkSession::linkEvent, done, timeoutMs);
}

LinkSession::WriteResult LinkSession::waitForWrite(const QString &text)
{
    SendCommand(text, false);
    if (m_link != Link::Up)
        return WriteResult::Lost;
    return waitForWrite(m_writesSent);
}

// Waits until the write numbered sequence since Connect completed (writes complete in order).
LinkSession::WriteResult LinkSession::waitForWrite(int sequence)
{
    m_busy = true;
    waitUntil(
        [this, sequence] { return m_writesDone >= sequence || m_link == Link::Lost || m_aborted; },
        m_writeTimeoutMs);
    m_busy = false;
    // Completion is checked first, so a write that finished before the link was lost or aborted
    // still counts as Confirmed or Refused.
    if (m_writesDone >= sequence)
        return m_lastWriteOk ? WriteResult::Confirmed : WriteResult::Refused;
    if (m_link == Link::Lost || m_aborted)
        return WriteResult::Lost;
    // Neither completion nor loss arrived within m_writeTimeoutMs.
    return WriteResult::TimedOut;
}
