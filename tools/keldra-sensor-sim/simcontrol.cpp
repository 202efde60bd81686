// The simulator's control interface (see simcontrol.h).
#include "tools/keldra-sensor-sim/simcontrol.h"

#include "tools/keldra-sensor-sim/simadapter.h"
#include "tools/keldra-sensor-sim/simconfig.h"
#include "tools/keldra-sensor-sim/simdevice.h"

#include <QDBusVariant>

namespace {

// Error names the control interface replies with, beside the BlueZ ones.
const QString ERROR_UNKNOWN = QStringLiteral("org.keldra.SensorSim1.Error.UnknownSensor");
const QString ERROR_BAD_FAULT = QStringLiteral("org.keldra.SensorSim1.Error.BadFault");

} // namespace

// Every per-sensor method takes the sensor name as its first argument. deviceOf answers unknown
// names itself. The recordings are held in a member list for Reload.
SimControl::SimControl(ObjectTree &tree, SimAdapter &adapter,
                       const QList<SensorRecording> &recordings, QObject *parent)
    : QObject(parent), m_tree(tree), m_adapter(adapter), m_recordings(recordings)
{
    const QString path = QLatin1String(PATH);
    const QString iface = QLatin1String(INTERFACE);
    m_tree.addObject(path, {{iface, {}}});
    // Names come in the adapter's device order, which is command-line order.
    m_tree.setMethod(path, iface, QStringLiteral("Sensors"), [this](const QDBusMessage &call) {
        QStringList names;
        for (const SimDevice *d : m_adapter.devices())
            names.append(d->name());
        m_tree.reply(call, {names});
    });
    m_tree.setMethod(path, iface, QStringLiteral("Writes"), [this](const QDBusMessage &call) {
        // When deviceOf finds no sensor it has already sent the error reply, so this handler sends
        // nothing more. Each call gets exactly one reply.
        if (SimDevice *d = deviceOf(call))
            m_tree.reply(call, {QVariant::fromValue(d->model().writes)});
    });
    m_tree.setMethod(path, iface, QStringLiteral("Commands"), [this](const QDBusMessage &call) {
        if (SimDevice *d = deviceOf(call))
            m_tree.reply(call, {d->model().commands});
    });
    m_tree.setMethod(path, iface, QStringLiteral("State"),
                     [this](const QDBusMessage &call) { state(call); });
    m_tree.setMethod(path, iface, QStringLiteral("SetFault"),
                     [this](const QDBusMessage &call) { setFault(call); });
    // The only method without a sensor name: argument 0 is the power state for the whole adapter.
    m_tree.setMethod(path, iface, QStringLiteral("SetPowered"), [this](const QDBusMessage &call) {
        m_adapter.setPowered(call.arguments().value(0).toBool());
        m_tree.reply(call);
    });
    m_tree.setMethod(path, iface, QStringLiteral("LoseLink"), [this](const QDBusMessage &call) {
        if (SimDevice *d = deviceOf(call)) {
            d->loseLink();
            m_tree.reply(call);
        }
    });
    m_tree.setMethod(path, iface, QStringLiteral("Reload"), [this](const QDBusMessage &call) {
        if (SimDevice *d = deviceOf(call)) {
            // A device's position in the adapter list selects its recording. QList::value gives a
            // default-constructed recording for an index out of range.
            d->model().setRecording(m_recordings.value(m_adapter.devices().indexOf(d)));
            m_tree.reply(call);
        }
    });
}

SimDevice *SimControl::deviceOf(const QDBusMessage &call)
{
    // A missing or non-string first argument gives an empty name, which matches no sensor unless
    // one is named that way.
    const QString name = call.arguments().value(0).toString();
    SimDevice *d = m_adapter.device(name);
    if (!d)
        m_tree.replyError(call, ERROR_UNKNOWN, QStringLiteral("No sensor named \"%1\"").arg(name));
    return d;
}

void SimControl::state(const QDBusMessage &call)
{
    SimDevice *d = deviceOf(call);
    if (!d)
        return;
    const SensorModel &m = d->model();
    const SensorModel::Conditions &c = m.conditions;
    // A snapshot of model and link state in one map. samples is cast to int for the D-Bus reply.
    const QVariantMap state{
        {QStringLiteral("name"), m.name()},
        {QStringLiteral("paired"), m.paired},
        {QStringLiteral("connected"), d->isConnected()},
        {QStringLiteral("notifying"), d->isNotifying()},
        {QStringLiteral("linked"), m.linked()},
        {QStringLiteral("streaming"), m.streaming()},
        {QStringLiteral("samples"), int(m.recording().samples.size())},
        {QStringLiteral("announced"), m.recording().announcedCount()},
        {QStringLiteral("clock"), m.clock},
        {QStringLiteral("rateCode"), c.rateCode},
        {QStringLiteral("thick"), c.thick},
        {QStringLiteral("accCode"), c.accCode},
        {QStringLiteral("gyroCode"), c.gyroCode},
        {QStringLiteral("autoOffMinutes"), c.autoOffMinutes},
        {QStringLiteral("uploads"), m.uploads},
        {QStringLiteral("cancels"), m.cancels},
        {QStringLiteral("clears"), m.clears},
        {QStringLiteral("dataPacketsSent"), m.dataPacketsSent()},
        {QStringLiteral("notificationsSent"), d->notificationsSent()},
        {QStringLiteral("notificationsDropped"), d->notificationsDropped()},
    };
    m_tree.reply(call, {state});
}

void SimControl::setFault(const QDBusMessage &call)
{
    SimDevice *d = deviceOf(call);
    if (!d)
        return;
    // Arguments are sensor name, key, then the value wrapped in a D-Bus variant, which is
    // unwrapped before use.
    const QString key = call.arguments().value(1).toString();
    const QVariant value = qvariant_cast<QDBusVariant>(call.arguments().value(2)).variant();
    SensorModel &m = d->model();
    // Keys follow the --sensor names where one exists. lose-on has no --sensor counterpart. pace
    // goes through setPace so the pump timer's interval changes too.
    if (key == QLatin1String("lose-after"))
        m.loseLinkAfterPacket = value.toInt();
    else if (key == QLatin1String("mute"))
        m.neverCompleteWrite = value.toBool();
    else if (key == QLatin1String("lose-on"))
        m.loseLinkOnCommand = value.toString();
    else if (key == QLatin1String("refuse"))
        m.connectable = !value.toBool();
    else if (key == QLatin1String("garbage"))
        m.garbage = value.toBool() ? simGarbage() : QByteArray();
    else if (key == QLatin1String("chunk") && value.toInt() >= 1)
        m.notificationSize = value.toInt();
    else if (key == QLatin1String("pace") && value.toInt() >= 0)
        d->setPace(value.toInt());
    else {
        // A chunk below 1 or a negative pace also lands here and is reported as an unknown key,
        // leaving the model unchanged.
        m_tree.replyError(call, ERROR_BAD_FAULT, QStringLiteral("Unknown fault \"%1\"").arg(key));
        return;
    }
    // The success reply is sent only after the change has been applied.
    m_tree.reply(call);
}
