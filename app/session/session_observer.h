// SessionObserver: what the main window and its features learn from the
// receiver session. The session tells every observer, in the order they
// were added, on the user-interface thread; an observer acts on its own
// part (the page redraws, the features share or release the USB devices,
// read the conference) and never drives the session back from inside a
// notice except through its public operations.
//
// THREADING: user-interface thread only.
#pragma once

#include <cstdint>

#include "app/session/session_state.h"

namespace pemuapp {

class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // The session moved from `from` to `to` (a move the table allows).
    virtual void OnSessionStateChanged(SessionState from, SessionState to) {
        (void)from;
        (void)to;
    }
    // The play-state word changed (or the client's media stream did): the
    // play buttons show it.
    virtual void OnPlayStateChanged(uint32_t playState) { (void)playState; }
    // The receiver stopped this PC's projection (the session is logged in).
    virtual void OnStoppedByReceiver() {}
    // The receiver's connection was lost; `reconnecting` when the session
    // makes it again to bring back the projection that ran.
    virtual void OnConnectionLost(bool reconnecting) { (void)reconnecting; }
};

}  // namespace pemuapp
