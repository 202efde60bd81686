// The simulated sensor's command handling and upload stream.
#include "sim/sensormodel.h"
#include "device/protocol.h"

#include <QRegularExpression>

SensorModel::SensorModel(const QString &serial)
{
    // Delegates to setSerial so the prefix rule lives in one place; a later setName replaces the
    // whole name, and a later setSerial replaces that again.
    setSerial(serial);
}

void SensorModel::setSerial(const QString &serial)
{
    m_name = QLatin1String(SENSOR_NAME_PREFIX) + serial;
}

void SensorModel::linkUp()
{
    // Both drop flags are cleared so that a misbehaviour triggered on an earlier link cannot drop
    // the new one at once; the stream state and any queued bytes are left as they are.
    m_linked = true;
    m_dropRequested = false;
    m_dropNow = false;
}

void SensorModel::linkDown()
{
    // Closing the link stops the upload and throws away unsent bytes, so a new link never receives
    // the tail of an old stream; m_dataSent is kept, so dataPacketsSent() still reports the last
    // upload.
    m_linked = false;
    m_streaming = false;
    m_dropRequested = false;
    m_dropNow = false;
    m_out.clear();
    m_outPos = 0;
}

bool SensorModel::receiveWrite(const QByteArray &bytes)
{
    // Every write is logged first, including one that then drops the link.
    writes.append(bytes);
    // The whole framed command is searched anywhere in the write, so a write that carries it
    // alongside other commands acts on none of them, and false means no completion is reported.
    if (!loseLinkOnCommand.isEmpty() &&
        bytes.contains(char(COMMAND_STX) + loseLinkOnCommand.toLatin1() + char(COMMAND_ETX))) {
        m_dropNow = true;
        return false;
    }
    qsizetype at = 0;
    // Frames are taken left to right: a write of STX "GC" ETX STX "@CLR" ETX runs "GC" and then
    // "@CLR". Bytes between frames are ignored, and an STX with no later ETX ends the scan.
    while ((at = bytes.indexOf(char(COMMAND_STX), at)) >= 0) {
        const qsizetype end = bytes.indexOf(char(COMMAND_ETX), at + 1);
        if (end < 0)
            break;
        command(QString::fromLatin1(bytes.mid(at + 1, end - at - 1)));
        at = end + 1;
    }
    // The commands have already been carried out even when neverCompleteWrite holds back the
    // acknowledgement.
    return !neverCompleteWrite;
}

void SensorModel::command(const QString &text)
{
    commands.append(text);
    if (text.startsWith(QLatin1String(COMMAND_DATETIME_PREFIX))) {
        clock = text.mid(3);
    } else if (text == QLatin1String(COMMAND_UPLOAD)) {
        ++uploads;
        m_streaming = true;
        m_headerSent = false;
        m_dataSent = 0;
        m_out.clear();
        m_outPos = 0;
    } else if (text == QLatin1String(COMMAND_CANCEL)) {
        ++cancels;
        m_streaming = false;
        m_out.clear();
        m_outPos = 0;
    } else if (text == QLatin1String(COMMAND_CLEAR)) {
        ++clears;
        // announced is reset to -1 as well, so announcedCount() follows the now empty sample list
        // and the next upload's header announces 0 records.
        m_recording.samples.clear();
        m_recording.announced = -1;
    } else if (text.startsWith(QLatin1String(COMMAND_SETUP_PREFIX))) {
        parseConditions(text);
    }
}

void SensorModel::parseConditions(const QString &text)
{
    // Only this exact shape is stored; any other "SS" text leaves conditions unchanged. For
    // example "SS2,030,13,000,10" gives rate code 2, thickness 30, acc code 1, gyro code 3 and 10
    // minutes.
    static const QRegularExpression re(
        QStringLiteral("^SS(\\d),(\\d{3}),(\\d)(\\d),000,(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return;
    conditions = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                  m.captured(4).toInt(), m.captured(5).toInt()};
}

bool SensorModel::hasNotification() const
{
    return m_linked && (m_outPos < m_out.size() || m_streaming);
}

void SensorModel::fillOut(qsizetype want)
{
    // The buffer is compacted only once at least half of it has been consumed, not on every call.
    // For example, with 60 bytes and a position of 30, the first 30 bytes are dropped and the
    // position returns to 0.
    if (m_outPos > 0 && m_outPos >= m_out.size() / 2) {
        m_out.remove(0, m_outPos);
        m_outPos = 0;
    }
    const int32_t count = m_recording.announcedCount();
    const auto &samples = m_recording.samples;
    // Each pass adds the garbage and at most one frame, and passes repeat until want unsent bytes
    // are queued or the stream ends.
    while (m_streaming && m_out.size() - m_outPos < want) {
        m_out.append(garbage);
        if (!m_headerSent) {
            appendFrame(m_out, encodeHeaderPacket(m_recording), escapeEverything);
            m_headerSent = true;
        } else if (m_dataSent < count && !samples.isEmpty()) {
            appendFrame(m_out, encodeDataPacket(samples[m_dataSent % samples.size()]),
                        escapeEverything);
            ++m_dataSent;
        }
        // This check runs after the header pass too, so a loseLinkAfterPacket of 0 sends the
        // header and then requests the drop. linkDropRequested() waits until the queued bytes have
        // gone out.
        if (loseLinkAfterPacket >= 0 && m_dataSent >= loseLinkAfterPacket) {
            m_streaming = false;
            m_dropRequested = true;
        } else if (m_dataSent >= count || samples.isEmpty()) {
            m_streaming = false;
        }
    }
}

QByteArray SensorModel::nextNotification()
{
    // A notificationSize below 1 is treated as 1, so every call makes progress.
    const qsizetype size = std::max(1, notificationSize);
    fillOut(size);
    // At the end of the stream the chunk can be shorter than size, and it is empty when nothing is
    // queued.
    const qsizetype n = std::min(size, m_out.size() - m_outPos);
    QByteArray chunk = m_out.mid(m_outPos, n);
    m_outPos += n;
    return chunk;
}
