// QtBluetooth behind the Bluetooth LE central interface.
#include "device/ble/qtblecentral.h"
#include "common/eventwait.h"
#include "device/ble/platformcentral.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QTimer>

namespace {

// Gives serviceUuid and characteristicUuid one spelling of a UUID: without braces and in upper
// case.
QString uuidText(const QBluetoothUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Qt 6.4 has no named values for the Client Characteristic Configuration descriptor.
const QByteArray kNotifyOn = QByteArray::fromHex("0100");
const QByteArray kNotifyOff = QByteArray::fromHex("0000");

// The status that written() carries for a write that was refused, whether before it reached a
// service or through the service's errorOccurred; a completed write carries GATT_SUCCESS.
constexpr int kWriteError = 1;

} // namespace

QtBleCentral::QtBleCentral(QObject *parent) : BleCentral(parent) {}

QtBleCentral::~QtBleCentral()
{
    // Deleting a connected controller would leave the link up.
    if (m_controller)
        m_controller->disconnectFromDevice();
}

// Each call replaces the previous agent, along with its list and its connections; timeoutMs bounds
// the LE scan. Returns true only when the agent is running after start(). The outcome comes later
// from endDiscovery or the error handler, and only while m_discovering is set, so a start that
// fails reports nothing more.
bool QtBleCentral::startDiscovery(int timeoutMs)
{
    delete m_agent;
    m_agent = new QBluetoothDeviceDiscoveryAgent(this);
    m_agent->setLowEnergyDiscoveryTimeout(timeoutMs);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &QtBleCentral::endDiscovery);
    // Stopping a running discovery reports canceled(), not finished().
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &QtBleCentral::endDiscovery);
    // An error ends the discovery only once the agent has stopped. An error reported while it
    // keeps scanning is left alone here.
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this] {
        if (m_discovering && !m_agent->isActive()) {
            m_discovering = false;
            emit discoveryFailed();
        }
    });
    // An adapter that is off or missing reports its error from inside start(): that is a
    // discovery that could not start, not one that ended with nothing found.
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // m_discovering stays false, so endDiscovery and the error handler ignore anything this agent
    // reports afterwards.
    if (m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError || !m_agent->isActive())
        return false;
    m_discovering = true;
    return true;
}

// Only asks the agent to stop. The end is reported through canceled() and endDiscovery, with the
// devices found so far, unless the adapter is off by then.
void QtBleCentral::cancelDiscovery()
{
    if (m_agent && m_discovering && m_agent->isActive())
        m_agent->stop();
}

void QtBleCentral::endDiscovery()
{
    // finished() and canceled() both lead here. The flag lets only the first of them report, and
    // ignores an agent that never started.
    if (!m_discovering)
        return;
    m_discovering = false;
    // The adapter is looked up when the object is made: make it now, not at start-up.
    delete m_local;
    m_local = new QBluetoothLocalDevice(this);
    // An adapter switched off while the discovery ran ends it as if it had run its course,
    // with what was found before: that scan failed, its devices cannot be reached.
    if (!m_local->isValid() || m_local->hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
        emit discoveryFailed();
        return;
    }
    // Device handles are indices into this list. Each discovery numbers from 0 again, so a handle
    // means something only against the latest list.
    m_devices = m_agent->discoveredDevices();
    QList<Device> devices;
    for (int i = 0; i < m_devices.size(); ++i)
        devices.append(i);
    emit discoveryEnded(devices);
}

QString QtBleCentral::deviceName(Device device) const
{
    // An index outside the latest list gives an empty name.
    return device >= 0 && device < m_devices.size() ? m_devices[device].name() : QString();
}

bool QtBleCentral::devicePaired(Device device) const
{
    // m_local exists only once endDiscovery has run, so before that every device reads as
    // unpaired. Both Paired and AuthorizedPaired count as paired.
    if (!m_local || device < 0 || device >= m_devices.size())
        return false;
    const auto status = m_local->pairingStatus(m_devices[device].address());
    return status == QBluetoothLocalDevice::Paired ||
           status == QBluetoothLocalDevice::AuthorizedPaired;
}

// progressed() is the signal handed to the wait, which is why each controller and service report
// that can settle a condition is connected to progressed().
bool QtBleCentral::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return waitForCondition(this, &QtBleCentral::progressed, done, timeoutMs,
                            QEventLoop::ExcludeUserInputEvents);
}

// After service discovery the controller is in DiscoveredState with the link still up, so both
// states count as linked.
bool QtBleCentral::linked() const
{
    return m_controller && (m_controller->state() == QLowEnergyController::ConnectedState ||
                            m_controller->state() == QLowEnergyController::DiscoveredState);
}

// Bumping m_token voids a connected() report that connectDevice has queued. m_closing is set
// before the disconnect so that the disconnected() which follows is not reported as linkLost.
// Clearing m_controller makes the old controller's lambdas, which compare against it, ignore
// whatever it still sends. Service and characteristic handles are indices into the cleared lists,
// so earlier handles lose their meaning.
void QtBleCentral::dropController()
{
    ++m_token;
    // Later: this may run inside one of their own signals.
    for (QLowEnergyService *s : std::as_const(m_services))
        s->deleteLater();
    m_services.clear();
    m_chars.clear();
    if (m_controller) {
        m_closing = true;
        m_controller->disconnectFromDevice();
        m_controller->deleteLater();
        m_controller.clear();
    }
    m_controllerDevice = -1;
}

// The whole connect happens before this returns: the link, the service list, then each service's
// details one at a time, all within one m_linkTimeoutMs budget shared by the waits. On any failure
// the controller is dropped and connectFailed(device) turns true. On success, services(device)
// lists every service Qt could create an object for.
void QtBleCentral::discoverServices(Device device)
{
    if (device < 0 || device >= m_devices.size())
        return;
    dropController();
    // These are reset after dropController, which sets m_closing, so the new controller starts
    // with a clean state.
    m_connectFailed = -1;
    m_failed = false;
    m_closing = false;
    QLowEnergyController *c = QLowEnergyController::createCentral(m_devices[device], this);
    m_controller = c;
    m_controllerDevice = device;
    connect(c, &QLowEnergyController::connected, this, &QtBleCentral::progressed);
    connect(c, &QLowEnergyController::discoveryFinished, this, &QtBleCentral::progressed);
    // The captured c lets a report from a controller that has since been replaced be ignored.
    connect(c, &QLowEnergyController::errorOccurred, this, [this, c] {
        if (c != m_controller)
            return;
        m_failed = true;
        emit progressed();
    });
    connect(c, &QLowEnergyController::disconnected, this, [this, c] {
        // Qt reports a lost link as a plain disconnected() without an error.
        if (c != m_controller)
            return;
        m_failed = true;
        emit progressed();
        if (!m_closing)
            emit linkLost();
    });

    QElapsedTimer clock;
    clock.start();
    // The time left in the budget, never below 1 ms, so a spent budget gives a short wait rather
    // than zero or less. With 20000 ms and 19995 ms gone the next wait gets 5 ms; at 20010 ms gone
    // it gets 1.
    auto left = [&] { return std::max(1, m_linkTimeoutMs - int(clock.elapsed())); };
    // The link could not be opened or did not last until the services were known: the
    // connect failed. The controller goes, so that nothing of it reports later.
    auto fail = [&] {
        dropController();
        m_connectFailed = device;
    };
    c->connectToDevice();
    // m_failed is tested again because an error or a disconnect also ends the wait, by making the
    // condition true.
    if (!waitFor([&] { return m_failed || linked(); }, left()) || m_failed)
        return fail();
    bool discovered = false;
    // The lambda holds the local discovered by reference, so it is disconnected below, before the
    // function can return and leave it pointing at a dead variable.
    auto finished =
        connect(c, &QLowEnergyController::discoveryFinished, this, [&] { discovered = true; });
    c->discoverServices();
    waitFor([&] { return m_failed || discovered; }, left());
    disconnect(finished);
    if (m_failed || !discovered)
        return fail();
    // A service that ends in InvalidService or with its own error still counts as settled and is
    // added. Only a time-out, or a controller error or disconnect, fails the whole connect.
    for (const QBluetoothUuid &uuid : c->services()) {
        QLowEnergyService *s = c->createServiceObject(uuid, this);
        if (!s)
            continue;
        connect(s, &QLowEnergyService::stateChanged, this, &QtBleCentral::progressed);
        connect(s, &QLowEnergyService::errorOccurred, this, &QtBleCentral::progressed);
        s->discoverDetails();
        const bool settled = waitFor(
            [&] {
                return m_failed || s->state() == QLowEnergyService::RemoteServiceDiscovered ||
                       s->state() == QLowEnergyService::InvalidService ||
                       s->error() != QLowEnergyService::NoError;
            },
            left());
        // This service is not yet in m_services, so it is deleted here. The services already added
        // go with dropController inside fail().
        if (m_failed || !settled) {
            s->deleteLater();
            return fail();
        }
        addService(s);
    }
}

bool QtBleCentral::connectFailed(Device device) const
{
    return device >= 0 && device == m_connectFailed;
}

void QtBleCentral::addService(QLowEnergyService *s)
{
    // The service's handle is its index in m_services. Each of its characteristics takes the next
    // index in m_chars, with an empty cached value: a first service with three characteristics and
    // a second with two give handles 0–2 and 3–4.
    const int index = int(m_services.size());
    m_services.append(s);
    for (const QLowEnergyCharacteristic &c : s->characteristics())
        m_chars.append({index, c, QByteArray()});
    connect(s, &QLowEnergyService::characteristicChanged, this,
            [this, s](const QLowEnergyCharacteristic &c, const QByteArray &value) {
                // A notification for a characteristic not in m_chars is dropped. Otherwise its
                // value is cached for characteristicValue before valueChanged is emitted.
                const Characteristic h = find(s, c);
                if (h < 0)
                    return;
                m_chars[h].value = value;
                emit valueChanged(h, GATT_SUCCESS);
            });
    connect(s, &QLowEnergyService::characteristicWritten, this,
            [this, s](const QLowEnergyCharacteristic &c, const QByteArray &) {
                const Characteristic h = find(s, c);
                emit written(h, GATT_SUCCESS);
            });
    // Qt's write error names no characteristic, so m_lastWrite, set by writeCharacteristic, stands
    // for it.
    connect(s, &QLowEnergyService::errorOccurred, this, [this](QLowEnergyService::ServiceError e) {
        // A refused write still ends the wait for its completion.
        if (e == QLowEnergyService::CharacteristicWriteError)
            emit written(m_lastWrite, kWriteError);
    });
}

// A linear search: an entry matches when both its service object and its characteristic are equal.
BleCentral::Characteristic QtBleCentral::find(const QLowEnergyService *service,
                                              const QLowEnergyCharacteristic &c) const
{
    for (int i = 0; i < m_chars.size(); ++i) {
        if (m_services[m_chars[i].service] == service && m_chars[i].characteristic == c)
            return i;
    }
    return -1;
}

// Only the current controller's device has services. Any other device, including one whose connect
// failed (m_controllerDevice is then -1), gets an empty list.
QList<BleCentral::Service> QtBleCentral::services(Device device) const
{
    QList<Service> out;
    if (device == m_controllerDevice) {
        for (int i = 0; i < m_services.size(); ++i)
            out.append(i);
    }
    return out;
}

QString QtBleCentral::serviceUuid(Service service) const
{
    return service >= 0 && service < m_services.size()
               ? uuidText(m_services[service]->serviceUuid())
               : QString();
}

// An unknown service matches no entry and gives an empty list, so no range check is needed.
QList<BleCentral::Characteristic> QtBleCentral::serviceCharacteristics(Service service) const
{
    QList<Characteristic> out;
    for (int i = 0; i < m_chars.size(); ++i) {
        if (m_chars[i].service == service)
            out.append(i);
    }
    return out;
}

QString QtBleCentral::characteristicUuid(Characteristic c) const
{
    return c >= 0 && c < m_chars.size() ? uuidText(m_chars[c].characteristic.uuid()) : QString();
}

// Succeeds only for the device whose link discoverServices left up. The token taken now voids the
// queued report if the controller is dropped or replaced first, and linked() is checked again when
// the report runs.
bool QtBleCentral::connectDevice(Device device)
{
    if (device != m_controllerDevice || !linked())
        return false;
    const int token = m_token;
    // The link is already up; the report must still come after this call has returned.
    QTimer::singleShot(0, this, [this, token] {
        if (token == m_token && linked())
            emit connected();
    });
    return true;
}

// Does nothing when the link is down or the characteristic has no Client Characteristic
// Configuration descriptor. No completion of the descriptor write is reported either way.
void QtBleCentral::setNotification(Device device, Characteristic c, bool on)
{
    if (device != m_controllerDevice || c < 0 || c >= m_chars.size() || !linked())
        return;
    const Chr &chr = m_chars[c];
    const QLowEnergyDescriptor cccd = chr.characteristic.descriptor(
        QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (cccd.isValid())
        m_services[chr.service]->writeDescriptor(cccd, on ? kNotifyOn : kNotifyOff);
}

// A write that cannot be sent is still answered with written(c, kWriteError). The answer is
// queued, so it arrives after this call returns, as a real completion would.
void QtBleCentral::writeCharacteristic(Device device, Characteristic c, const QByteArray &value)
{
    if (device != m_controllerDevice || c < 0 || c >= m_chars.size() || !linked()) {
        QTimer::singleShot(0, this, [this, c] { emit written(c, kWriteError); });
        return;
    }
    m_lastWrite = c;
    const Chr &chr = m_chars[c];
    m_services[chr.service]->writeCharacteristic(chr.characteristic, value,
                                                 QLowEnergyService::WriteWithResponse);
}

QByteArray QtBleCentral::characteristicValue(Characteristic c) const
{
    return c >= 0 && c < m_chars.size() ? m_chars[c].value : QByteArray();
}

// Any other device has no link here, so nothing happens.
void QtBleCentral::disconnectDevice(Device device)
{
    if (device == m_controllerDevice)
        dropController();
}

BleCentral *createPlatformCentral(QObject *parent)
{
    return new QtBleCentral(parent);
}
