// The Connect dialog's operations as one state: which state may follow which, and what the
// dialog's buttons, device box and pointer show in each.
#pragma once

#include "device/connectview.h"

#include <QString>

// What the link session is doing. Scanning is not among them: it is the scan's own business
// (the controls it sets are undone by the end of the discovery).
enum class SessionState {
    Idle,         // nothing running; the dialog takes every command
    Connecting,   // Upload opens the link to the sensor
    SettingUp,    // Set opens the link and waits for the set-up command to go out
    Transferring, // the upload runs; Cancel is not live yet (link not up, or just up)
    Cancellable,  // the upload runs and Cancel can be pressed
    Completing,   // the upload's end: "No data recorded." or the save, the check and "@CLR"
    Cancelling,   // Cancel waits for "GC" to go out
};

// The controls a state shows.
struct SessionControls
{
    bool scan = false;    // Scan Device
    bool upload = false;  // Upload / Cancel
    bool set = false;     // Set
    bool close = false;   // Close
    bool devices = false; // the device box
    QString caption;      // the Upload button's
    ConnectView::Activity activity = ConnectView::Activity::None;
};

// The controls of state. uploadAllowed and haveDevices decide Upload and Set when idle (a
// free slot after the last scan; a device box that is not empty).
SessionControls controlsOf(SessionState state, bool uploadAllowed, bool haveDevices);
// True when the session may go from one state to the other (never to the state it is in).
bool mayEnter(SessionState from, SessionState to);
// True in the states of a running upload that nothing has begun to end: a lost link or a
// dialog going away ends it there and then.
inline bool transferLive(SessionState state)
{
    return state == SessionState::Transferring || state == SessionState::Cancellable;
}
