// The simulated central's discovery, link, writes and notification pump.
#include "sim/simulatedcentral.h"
#include "device/protocol.h"
#include "sim/sensormodel.h"

SimulatedCentral::SimulatedCentral(QObject *parent) : BleCentral(parent)
{
    // The discovery timer fires once; the pump timer repeats until pump() or disconnectDevice()
    // stops it.
    m_discoveryTimer.setSingleShot(true);
    connect(&m_discoveryTimer, &QTimer::timeout, this, &SimulatedCentral::endDiscovery);
    connect(&m_pumpTimer, &QTimer::timeout, this, &SimulatedCentral::pump);
}

SensorModel *SimulatedCentral::sensor(Device device) const
{
    // Handles are indices into the list copied at the last discovery; any handle out of range
    // gives nullptr, which every caller checks.
    return device >= 0 && device < m_found.size() ? m_found[device] : nullptr;
}

bool SimulatedCentral::startDiscovery(int timeoutMs)
{
    if (!available)
        return false;
    // Discovery ends at the shorter of the two times: 500 against a 2000 time-out ends it at 500.
    // Calling again while it runs restarts the timer.
    m_discoveryTimer.start(std::min(discoveryMs, timeoutMs));
    return true;
}

void SimulatedCentral::cancelDiscovery()
{
    // Only a running discovery is affected; cancelling it reports the sensors in range at once,
    // just as the time-out would.
    if (!m_discoveryTimer.isActive())
        return;
    m_discoveryTimer.stop();
    endDiscovery();
}

void SimulatedCentral::switchOff()
{
    // available is cleared even when nothing is running, so later discoveries fail. The failure is
    // emitted from the event loop through a zero-delay timer.
    available = false;
    if (!m_discoveryTimer.isActive())
        return;
    m_discoveryTimer.stop();
    QTimer::singleShot(0, this, [this] { emit discoveryFailed(); });
}

void SimulatedCentral::endDiscovery()
{
    // This is a snapshot: sensors added later appear only after the next discovery. Known services
    // are forgotten because the handles may now name other sensors.
    m_found = m_sensors;
    m_servicesKnown.clear();
    QList<Device> devices;
    for (int i = 0; i < m_found.size(); ++i)
        devices.append(i);
    emit discoveryEnded(devices);
}

QString SimulatedCentral::deviceName(Device device) const
{
    const SensorModel *s = sensor(device);
    return s ? s->name() : QString();
}

bool SimulatedCentral::devicePaired(Device device) const
{
    const SensorModel *s = sensor(device);
    return s && s->paired;
}

void SimulatedCentral::discoverServices(Device device)
{
    const SensorModel *s = sensor(device);
    // Each call resets the refusal and forgets this device's services; an unknown device stops
    // here.
    m_connectFailed = -1;
    m_servicesKnown.removeAll(device);
    if (!s)
        return;
    if (linkInDiscovery) {
        if (!s->connectable) {
            m_connectFailed = device;
            return;
        }
        // As on QtBluetooth: the link stays up for the connect that follows (or for a
        // disconnect when the caller finds what it needs missing).
        if (m_link != device)
            disconnectDevice(m_link);
        m_link = device;
        m_notifying = false;
        m_found[device]->linkUp();
    }
    m_servicesKnown.append(device);
}

bool SimulatedCentral::connectFailed(Device device) const
{
    // Only the device refused by the last service discovery reports a failure; a negative handle
    // never does.
    return device >= 0 && device == m_connectFailed;
}

QList<BleCentral::Service> SimulatedCentral::services(Device device) const
{
    const SensorModel *s = sensor(device);
    if (!s || !s->offersService || !m_servicesKnown.contains(device))
        return {};
    return {serviceOf(device)};
}

QString SimulatedCentral::serviceUuid(Service service) const
{
    // The handle arithmetic runs in reverse: service 5 is device 1 (5 / 4 = 1, 5 % 4 = 1).
    return service % 4 == 1 && sensor(service / 4) ? QLatin1String(SENSOR_SERVICE_UUID) : QString();
}

QList<BleCentral::Characteristic> SimulatedCentral::serviceCharacteristics(Service service) const
{
    // The write characteristic is listed before the notify characteristic, and each is listed only
    // when the sensor has it.
    const SensorModel *s = service % 4 == 1 ? sensor(service / 4) : nullptr;
    if (!s)
        return {};
    QList<Characteristic> out;
    if (s->hasWriteCharacteristic)
        out.append(writeOf(service / 4));
    if (s->hasNotifyCharacteristic)
        out.append(notifyOf(service / 4));
    return out;
}

QString SimulatedCentral::characteristicUuid(Characteristic c) const
{
    // For example, handle 6 is device 1's notify characteristic and handle 7 is device 1's write
    // characteristic.
    if (!sensor(c / 4))
        return QString();
    if (c % 4 == 2)
        return QLatin1String(SENSOR_NOTIFY_UUID);
    if (c % 4 == 3)
        return QLatin1String(SENSOR_WRITE_UUID);
    return QString();
}

bool SimulatedCentral::connectDevice(Device device)
{
    SensorModel *s = sensor(device);
    // With linkInDiscovery the link is already up from discoverServices, so only the connected
    // report is delayed, and it is sent only if the link still belongs to this device.
    if (linkInDiscovery && device == m_link) {
        QTimer::singleShot(connectDelayMs, this, [this, device] {
            if (m_link == device)
                emit connected();
        });
        return true;
    }
    if (!s || !s->connectable)
        return false;
    m_connecting = device;
    // The pending connect checks m_connecting when it fires, so a disconnectDevice, or a connect
    // to another device in the meantime, cancels it without any report.
    QTimer::singleShot(connectDelayMs, this, [this, device] {
        if (m_connecting != device)
            return;
        m_connecting = -1;
        m_link = device;
        m_notifying = false;
        sensor(device)->linkUp();
        emit connected();
    });
    return true;
}

void SimulatedCentral::setNotification(Device device, Characteristic c, bool on)
{
    // The request is ignored unless it is for the linked device's own notify characteristic.
    if (device != m_link || c != notifyOf(device))
        return;
    m_notifying = on;
}

void SimulatedCentral::writeCharacteristic(Device device, Characteristic c, const QByteArray &value)
{
    if (device != m_link || c != writeOf(device)) {
        // A write to anything other than the linked device's write characteristic reports status
        // 1, always from the event loop.
        QTimer::singleShot(0, this, [this, c] { emit written(c, 1); });
        return;
    }
    SensorModel *s = sensor(device);
    // With neverCompleteWrite there is no written report at all.
    if (s->receiveWrite(value))
        QTimer::singleShot(0, this, [this, c] { emit written(c, GATT_SUCCESS); });
    // A drop caused by this write happens from the event loop, and only if this device still holds
    // the link; the pump is not started.
    if (s->linkDropRequested()) {
        QTimer::singleShot(0, this, [this, device] {
            if (m_link == device)
                dropLink();
        });
        return;
    }
    // Each accepted write restarts an idle pump, so an upload command begins streaming at the
    // notifyIntervalMs pace.
    if (!m_pumpTimer.isActive())
        m_pumpTimer.start(notifyIntervalMs);
}

QByteArray SimulatedCentral::characteristicValue(Characteristic) const
{
    // Every characteristic shares the one buffer: the last notification pumped.
    return m_value;
}

void SimulatedCentral::disconnectDevice(Device device)
{
    // A pending connect to this device is cancelled even when the device holds no link.
    if (device == m_connecting)
        m_connecting = -1;
    if (device != m_link)
        return;
    // Stopping the pump and resetting the sensor happen here without any signal; linkLost comes
    // only through dropLink.
    m_pumpTimer.stop();
    m_link = -1;
    m_notifying = false;
    if (SensorModel *s = sensor(device))
        s->linkDown();
}

void SimulatedCentral::loseLink()
{
    if (m_link >= 0)
        dropLink();
}

void SimulatedCentral::dropLink()
{
    // The link is closed first, so linkLost handlers already see it down.
    disconnectDevice(m_link);
    emit linkLost();
}

void SimulatedCentral::pump()
{
    for (int n = 0; n < std::max(1, notificationsPerBurst); ++n) {
        // The sensor is looked up again each round, because a valueChanged handler may have closed
        // the link.
        SensorModel *s = sensor(m_link);
        if (!s) {
            m_pumpTimer.stop();
            return;
        }
        // The drop is checked before the send, so a requested drop happens only after the last
        // queued byte has gone out.
        if (s->linkDropRequested()) {
            dropLink();
            return;
        }
        // With nothing left to send the pump stops, and the next accepted write restarts it.
        if (!s->hasNotification()) {
            m_pumpTimer.stop();
            return;
        }
        const QByteArray value = s->nextNotification();
        // With notifications off, the data is still consumed, just not reported.
        if (!m_notifying)
            continue;
        m_value = value;
        // The handler may nest event loops that pump again; the link may be gone afterwards.
        emit valueChanged(notifyOf(m_link), GATT_SUCCESS);
    }
}
