// The Connect dialog's operations: the one place that enters a state, the upload with its
// progress display, its end with the save and "@CLR", Cancel and the set-up.
#include "common/prompts.h"
#include "device/connectview.h"
#include "device/linksession.h"
#include "device/packetdecoder.h"
#include "device/protocol.h"
#include "store/store.h"

// ---- States

bool LinkSession::enter(SessionState next)
{
    if (!mayEnter(m_state, next))
        return false;
    m_state = next;
    if (next == SessionState::Idle) {
        m_aborted = false;
        m_linkedTransfer = false;
        m_cancelGuard.stop();
        m_linkUpLimit.stop();
    }
    const SessionControls c = controlsOf(next, m_uploadAllowed, m_view.deviceCount() > 0);
    m_view.setUploadCaption(c.caption);
    m_view.setScanEnabled(c.scan);
    m_view.setUploadEnabled(c.upload);
    m_view.setSetEnabled(c.set);
    m_view.setCloseEnabled(c.close);
    m_view.setDevicesEnabled(c.devices);
    m_view.setActivity(c.activity);
    return true;
}

LinkSession::UploadState LinkSession::uploadState() const
{
    switch (m_state) {
    case SessionState::Idle:
    case SessionState::Connecting:
    case SessionState::SettingUp:
        return Idle;
    case SessionState::Transferring:
    case SessionState::Cancellable:
    case SessionState::Completing:
    case SessionState::Cancelling:
        break;
    }
    return Transferring;
}

void LinkSession::armCancel()
{
    enter(SessionState::Cancellable);
}

void LinkSession::abort()
{
    if (m_state == SessionState::Idle && m_link != Link::Up)
        return;
    m_aborted = true;
    emit linkEvent();
    // A running wait ends now, and so does the link coming up: their sequence closes the link.
    // Otherwise it is closed here.
    if (transferLive(m_state)) {
        endTransfer();
    } else if (m_state == SessionState::Idle) {
        closeLink();
        m_aborted = false;
    }
}

// ---- Upload, cancel, set

void LinkSession::Button2Click()
{
    // A press while the link comes up or during a wait finds the button disabled; one that
    // arrives anyway (queued meanwhile) must not start or end anything.
    if (m_state == SessionState::Idle)
        Upload();
    else if (m_state == SessionState::Cancellable)
        Cancel();
}

void LinkSession::Upload()
{
    m_pending = QLatin1String(COMMAND_UPLOAD);
    enter(SessionState::Connecting);
    if (!Connect()) {
        enter(SessionState::Idle);
        return;
    }
    if (m_aborted) {
        closeLink();
        enter(SessionState::Idle);
        return;
    }
    beginTransfer(true);
    m_linkUpLimit.start(m_writeTimeoutMs);
}

void LinkSession::startTransfer()
{
    beginTransfer(false);
}

void LinkSession::beginTransfer(bool linked)
{
    if (!enter(SessionState::Transferring))
        return;
    m_decoder.resetCounters();
    m_linkedTransfer = linked;
    m_progress.start();
}

bool LinkSession::CheckPacket(int32_t count, const uint8_t *buff)
{
    return m_decoder.CheckPacket(count, buff);
}

void LinkSession::CheckProgress()
{
    // Packets arriving outside a transfer, or while its end is in progress, change nothing
    // beyond the decoder's counters; while Cancel waits, they are shown but end nothing.
    const bool cancelling = m_state == SessionState::Cancelling;
    if (!transferLive(m_state) && !cancelling)
        return;
    const int32_t logCount = m_decoder.Log_Count;
    if (logCount == 0) {
        if (!cancelling)
            endEmpty();
        return;
    }
    const int32_t getCount = m_decoder.Get_Count;
    m_progress.show(getCount, logCount);
    if (getCount == logCount && !cancelling)
        completeTransfer();
}

void LinkSession::endEmpty()
{
    enter(SessionState::Completing);
    m_prompts.notice(QStringLiteral("No data recorded."));
    endTransfer();
}

void LinkSession::completeTransfer()
{
    enter(SessionState::Completing);
    bool cleared = true;
    if (saveUpload()) {
        // The check compares the file with the slot the upload filled, so it runs before the
        // recording is entered (which moves on the free slot).
        const bool mayClear = m_clearCheck(m_prompts);
        EntryNewData(SOURCE_UPLOAD);
        m_uploadAllowed = SetFreeNo();
        // A transfer fed without a link (keldra-tool decode) has no sensor to clear.
        if (m_linkedTransfer && mayClear)
            cleared = clearSensor();
    }
    endTransfer();
    if (!cleared)
        m_prompts.notice(
            QStringLiteral("Data saved. Unable to clear the data in %1.").arg(m_deviceName));
}

// The save dialog and the save; true when the measurement was written.
bool LinkSession::saveUpload()
{
    FileDialogSpec dialogSpec;
    dialogSpec.filterName = QStringLiteral("csvファイル");
    dialogSpec.filterPattern = QStringLiteral("*.csv");
    dialogSpec.defaultExtension = QStringLiteral("csv");
    SaveDialogFileName = m_prompts.saveFileName(dialogSpec);
    return !SaveDialogFileName.isEmpty() && m_save && m_save(m_prompts);
}

// "@CLR" and its confirmation; false when the sensor may still hold the recording (the link
// was lost before or while it went out, the write was refused or never confirmed).
bool LinkSession::clearSensor()
{
    if (m_link != Link::Up || m_aborted)
        return false;
    return waitForWrite(QLatin1String(COMMAND_CLEAR)) == WriteResult::Confirmed;
}

void LinkSession::endTransfer()
{
    closeLink();
    enter(SessionState::Idle);
}

void LinkSession::Cancel()
{
    enter(SessionState::Cancelling);
    const WriteResult result = waitForWrite(QLatin1String(COMMAND_CANCEL));
    endTransfer();
    // A lost or refused write ends in a closed link as well, which stops the transfer; a sensor
    // that never answered may still think it is sending.
    if (result == WriteResult::TimedOut)
        m_prompts.notice(QStringLiteral("No response from %1.").arg(m_deviceName));
}

void LinkSession::Button3Click()
{
    if (m_state != SessionState::Idle)
        return;
    m_pending = m_view.setupCommandText();
    enter(SessionState::SettingUp);
    if (!Connect()) {
        enter(SessionState::Idle);
        return;
    }
    // The command goes out when the link reports connected: it is the first write of the link.
    const WriteResult result = waitForWrite(1);
    closeLink();
    const bool aborted = m_aborted;
    enter(SessionState::Idle);
    if (aborted)
        return;
    if (result == WriteResult::Confirmed)
        m_prompts.notice(QStringLiteral("Set up %1.").arg(m_selectedSerial));
    else
        m_prompts.notice(QStringLiteral("Unable to set up %1.").arg(m_selectedSerial));
}
