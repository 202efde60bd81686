// The simulated BlueZ daemon as QtBluetooth's BlueZ backend sees it: discovery with the
// pairing state, connect, service and descriptor discovery, notifications switched through
// the configuration descriptor, a write with its completion, the whole upload stream, and the
// faults (link loss, unanswered write, refused connect, adapter off). Runs under
// scripts/sensor-bus with the sensors listed in CMakeLists.txt.
#include "device/protocol.h"
#include "sim/sensorrecording.h"
#include "tests/bluez/simclient.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QLowEnergyController>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Wraps a command between the control bytes 0x02 and 0x03, the way the writes are expected to
// look.
QByteArray frame(const QByteArray &text)
{
    return '\x02' + text + '\x03';
}

// The sensor's link as the viewer opens it: connected, details discovered, notifications on.
struct Link
{
    // The owned controller; members are destroyed in reverse order, so the service goes before its
    // controller.
    std::unique_ptr<QLowEnergyController> controller;
    std::unique_ptr<QLowEnergyService> service;
    QLowEnergyCharacteristic writeChar;
    QLowEnergyCharacteristic notifyChar;
    // Every notification value, appended in arrival order, compared whole against the encoded
    // stream.
    QByteArray received;
};

} // namespace

class TestBluezQt : public QObject
{
    Q_OBJECT

    QList<QBluetoothDeviceInfo> m_devices;

    // A name not seen by the discovery gives a default device info, and a connect to it fails.
    QBluetoothDeviceInfo device(const QString &name) const
    {
        for (const QBluetoothDeviceInfo &d : m_devices) {
            if (d.name() == name)
                return d;
        }
        return {};
    }

    // Connects and readies the link; false (with a test failure) when a step does not come.
    bool open(const QString &name, Link &link)
    {
        // createCentral returns a new controller that the link now owns.
        link.controller.reset(QLowEnergyController::createCentral(device(name)));
        QSignalSpy connected(link.controller.get(), &QLowEnergyController::connected);
        link.controller->connectToDevice();
        if (!connected.wait(5000))
            return false;
        QSignalSpy discovered(link.controller.get(), &QLowEnergyController::discoveryFinished);
        link.controller->discoverServices();
        // discoveryFinished may already have come before wait() is called, so the spy is checked
        // first.
        if (discovered.isEmpty() && !discovered.wait(5000))
            return false;
        // A null service object means the service was not among those discovered.
        link.service.reset(link.controller->createServiceObject(
            QBluetoothUuid(QString::fromLatin1(SENSOR_SERVICE_UUID))));
        if (!link.service)
            return false;
        QSignalSpy details(link.service.get(), &QLowEnergyService::stateChanged);
        link.service->discoverDetails();
        // Polls the service state, because stateChanged fires more than once on the way to details
        // discovered.
        if (!QTest::qWaitFor(
                [&] { return link.service->state() == QLowEnergyService::RemoteServiceDiscovered; },
                5000))
            return false;
        link.writeChar =
            link.service->characteristic(QBluetoothUuid(QString::fromLatin1(SENSOR_WRITE_UUID)));
        link.notifyChar =
            link.service->characteristic(QBluetoothUuid(QString::fromLatin1(SENSOR_NOTIFY_UUID)));
        if (!link.writeChar.isValid() || !link.notifyChar.isValid())
            return false;
        // The lambda holds the link by reference; the service it is connected to belongs to the
        // same link, so the lambda cannot outlive it.
        connect(link.service.get(), &QLowEnergyService::characteristicChanged, this,
                [&link](const QLowEnergyCharacteristic &, const QByteArray &value) {
                    link.received += value;
                });
        const QLowEnergyDescriptor cccd = link.notifyChar.descriptor(
            QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
        QSignalSpy cccdWritten(link.service.get(), &QLowEnergyService::descriptorWritten);
        // Writing 0x0001 (little-endian) to the configuration descriptor switches notifications
        // on; the link is ready only once the write is confirmed.
        link.service->writeDescriptor(cccd, QByteArray::fromHex("0100"));
        return cccdWritten.wait(5000);
    }

    bool write(Link &link, const QByteArray &bytes)
    {
        QSignalSpy written(link.service.get(), &QLowEnergyService::characteristicWritten);
        link.service->writeCharacteristic(link.writeChar, bytes);
        // Succeeds only when the completion reports the same bytes that were written.
        return written.wait(5000) && written.first().at(1).toByteArray() == bytes;
    }

    void close(Link &link)
    {
        QSignalSpy gone(link.controller.get(), &QLowEnergyController::disconnected);
        link.controller->disconnectFromDevice();
        QVERIFY(gone.wait(5000));
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!SimClient::onPrivateBus(&why))
            QFAIL(qPrintable(why));
        // The discovery runs until the unpaired sensor has been seen, not for a fixed time: on
        // a loaded machine the simulator may announce it later than any short time-out.
        QBluetoothDeviceDiscoveryAgent agent;
        // A timeout of 0 makes the discovery run until stop().
        agent.setLowEnergyDiscoveryTimeout(0);
        QSignalSpy canceled(&agent, &QBluetoothDeviceDiscoveryAgent::canceled);
        agent.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
        QVERIFY(agent.isActive());
        const auto seen = [&] {
            for (const QBluetoothDeviceInfo &d : agent.discoveredDevices()) {
                if (d.name() == QLatin1String("Vm731-0099"))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen(), 10000);
        agent.stop();
        // stop() ends the discovery with canceled, not finished.
        QTRY_COMPARE(canceled.size(), 1);
        m_devices = agent.discoveredDevices();
    }

    // Paired devices come first in the simulator's object order, and the unpaired one comes last.
    void discoveryListsPairedDevicesFirstInTreeOrder()
    {
        QStringList names;
        for (const QBluetoothDeviceInfo &d : std::as_const(m_devices))
            names.append(d.name());
        // Paired devices are known before the discovery starts; the unpaired one is seen later.
        QCOMPARE(names, QStringList({"Vm731-0042", "Vm731-A7", "Other-1", "Vm731-LOST",
                                     "Vm731-MUTE", "Vm731-DENY", "Vm731-UNTR", "Vm731-0099"}));
    }

    void pairingStatusComesFromPairedAndTrusted()
    {
        QBluetoothLocalDevice local;
        QVERIFY(local.isValid());
        // Paired and trusted gives AuthorizedPaired; paired alone gives Paired.
        QCOMPARE(local.pairingStatus(device("Vm731-0042").address()),
                 QBluetoothLocalDevice::AuthorizedPaired);
        QCOMPARE(local.pairingStatus(device("Vm731-UNTR").address()),
                 QBluetoothLocalDevice::Paired);
        QCOMPARE(local.pairingStatus(device("Vm731-0099").address()),
                 QBluetoothLocalDevice::Unpaired);
    }

    void uploadStreamArrivesWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("20-byte notifications") << "Vm731-0042";
        QTest::newRow("244-byte notifications") << "Vm731-A7";
    }
    void uploadStreamArrivesWhole()
    {
        QFETCH(QString, name);
        // Reloading restores the full recording, which earlier cases may have cleared.
        QVERIFY(SimClient::reload(name));
        const QByteArray expected = encodeStream(generateRecording(300, 1, true));
        Link link;
        QVERIFY(open(name, link));
        // Date/time and "GS4" go in one write as two frames.
        const QByteArray request = frame("RS,250307140510") + frame("GS4");
        QVERIFY(write(link, request));
        // Waits on the size, then compares the bytes, so a short stream times out instead of
        // comparing early.
        QTRY_COMPARE_WITH_TIMEOUT(link.received.size(), expected.size(), 10000);
        QCOMPARE(link.received, expected);
        QVERIFY(write(link, frame("@CLR")));
        close(link);
        const QVariantMap state = SimClient::state(name);
        QCOMPARE(state.value("clock").toString(), QString("250307140510"));
        QCOMPARE(state.value("clears").toInt(), 1);
        QCOMPARE(state.value("samples").toInt(), 0);
        QCOMPARE(state.value("connected").toBool(), false);
        // The log holds the whole combined write, then "@CLR".
        QCOMPARE(SimClient::writes(name), QList<QByteArray>({request, frame("@CLR")}));
    }

    void lostLinkGivesDisconnectedWithoutError()
    {
        Link link;
        QVERIFY(open("Vm731-LOST", link));
        QSignalSpy gone(link.controller.get(), &QLowEnergyController::disconnected);
        QSignalSpy failed(link.controller.get(), &QLowEnergyController::errorOccurred);
        QVERIFY(write(link, frame("GS4")));
        // Notifications, and so the loss, may come before the write's completion.
        QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
        QCOMPARE(failed.size(), 0);
        const QVariantMap state = SimClient::state("Vm731-LOST");
        // The LOST sensor drops the link after 100 data packets and keeps all 300 samples.
        QCOMPARE(state.value("dataPacketsSent").toInt(), 100);
        QCOMPARE(state.value("samples").toInt(), 300);
    }

    void unansweredWriteFailsWhenTheLinkCloses()
    {
        Link link;
        QVERIFY(open("Vm731-MUTE", link));
        QSignalSpy written(link.service.get(), &QLowEnergyService::characteristicWritten);
        QSignalSpy failed(link.service.get(), &QLowEnergyService::errorOccurred);
        link.service->writeCharacteristic(link.writeChar, frame("GC"));
        // The write has reached the simulator; processing events shows that no completion is
        // pending.
        QTRY_COMPARE(SimClient::writes("Vm731-MUTE").size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(written.size(), 0);
        close(link);
        // Closing the link turns the pending write into a write error, and no completion ever
        // comes.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).value<QLowEnergyService::ServiceError>(),
                 QLowEnergyService::CharacteristicWriteError);
        QCOMPARE(written.size(), 0);
    }

    void refusedConnectIsAnError()
    {
        std::unique_ptr<QLowEnergyController> c(
            QLowEnergyController::createCentral(device("Vm731-DENY")));
        QSignalSpy failed(c.get(), &QLowEnergyController::errorOccurred);
        c->connectToDevice();
        // The refused connect is reported through errorOccurred, and the controller stays
        // unconnected.
        QVERIFY(failed.wait(5000));
        QCOMPARE(c->state(), QLowEnergyController::UnconnectedState);
    }

    void adapterOffStopsDiscovery()
    {
        QVERIFY(SimClient::setPowered(false));
        QBluetoothDeviceDiscoveryAgent agent;
        QSignalSpy failed(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred);
        agent.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
        QTRY_COMPARE(failed.size(), 1);
        // With the adapter off, the discovery fails with PoweredOffError.
        QCOMPARE(agent.error(), QBluetoothDeviceDiscoveryAgent::PoweredOffError);
        // Power is restored so the adapter is on after this case.
        QVERIFY(SimClient::setPowered(true));
    }
};

QTEST_GUILESS_MAIN(TestBluezQt)
#include "test_bluez_qt.moc"
