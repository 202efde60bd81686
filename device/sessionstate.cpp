// The Connect dialog's states: the transitions allowed and the controls of each.
#include "device/sessionstate.h"

SessionControls controlsOf(SessionState state, bool uploadAllowed, bool haveDevices)
{
    using Activity = ConnectView::Activity;
    SessionControls c;
    switch (state) {
    case SessionState::Idle:
        c.scan = c.close = c.devices = true;
        c.upload = uploadAllowed;
        c.set = haveDevices;
        break;
    case SessionState::Connecting:
    case SessionState::SettingUp:
        c.activity = Activity::Waiting;
        break;
    case SessionState::Transferring:
    case SessionState::Cancellable:
        c.upload = state == SessionState::Cancellable;
        c.activity = Activity::Working;
        break;
    case SessionState::Completing:
    case SessionState::Cancelling:
        c.activity = Activity::Waiting;
        break;
    }
    // The button says "Cancel" from the start of a transfer until the dialog is idle again.
    const bool upload = state == SessionState::Idle || state == SessionState::Connecting ||
                        state == SessionState::SettingUp;
    c.caption = upload ? QStringLiteral("Upload") : QStringLiteral("Cancel");
    return c;
}

bool mayEnter(SessionState from, SessionState to)
{
    using S = SessionState;
    switch (from) {
    case S::Idle:
        // A transfer fed without a link (keldra-tool decode) starts from idle.
        return to == S::Connecting || to == S::SettingUp || to == S::Transferring;
    case S::Connecting:
        return to == S::Idle || to == S::Transferring;
    case S::Transferring:
        return to == S::Cancellable || to == S::Completing || to == S::Idle;
    case S::Cancellable:
        return to == S::Cancelling || to == S::Completing || to == S::Idle;
    case S::SettingUp:
    case S::Completing:
    case S::Cancelling:
        return to == S::Idle;
    }
    return false;
}
