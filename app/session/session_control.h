// SessionControl: what the main window's page and features may ask of the
// receiver session, and the only way they reach the receiver it is logged
// in to. ReceiverSession implements it; the features and the page are handed
// it in their constructors. Every start, stop and restart of the session's
// projection goes through here, so the session moves its own state, applies
// the USB-sharing rule before each request and keeps the projection's
// surroundings; nobody drives the session's client around it.
//
// THREADING: user-interface thread, except ActiveClient, which any thread
// may call (a feature's worker asks the receiver through it).
#pragma once

#include <functional>
#include <string>

#include "app/session/session_state.h"

class VRXClient;

namespace ui {
struct ConnectionProfile;
}

namespace pemuapp {

struct QuickProfile;

class SessionControl {
public:
    virtual ~SessionControl() = default;

    // Where the session stands.
    virtual SessionState State() const = 0;
    // The client of the session's login: the session's own, or the client
    // of another start of this run that the session took over (a command
    // file's login). Null when none was made. Any thread.
    virtual VRXClient* ActiveClient() = 0;
    // The receiver of the session as a profile: its name, dotted address,
    // the user name and the login code (empty fields: none).
    virtual ui::ConnectionProfile CurrentConnection() = 0;

    // Projects at `position` (1 to 4, 0 or 128 full screen), the USB
    // devices shared first; true when the start failed (its message has
    // been shown).
    virtual bool Presentation(int position) = 0;
    // Stops the projection, the USB devices given back first; the client's
    // result (negative: nothing changed).
    virtual int StopProjection() = 0;
    // A setting that a running screen stream must restart for: a running
    // stream stops, `apply` runs, and the stream starts again where it was.
    // Without a running stream only `apply` runs. `withUsbSharing`: shared
    // devices are given back before the stop and shared again before the
    // start. False when the start failed (the window is idle again and the
    // error has been shown).
    virtual bool Restart(const std::function<void()>& apply, bool withUsbSharing = false) = 0;
    // Before the USB devices are attached: a receiver whose device status is
    // set gets the full screen at once; true when that start went through.
    virtual bool StartFullScreenForSharing() = 0;
    // The latency mode (pre-buffer time 0 or 1000 ms); a running stream
    // restarts with it, USB sharing given back and shared again around it.
    virtual void SetSpeedScreen(bool speedy) = 0;

    // Connects and logs in to the receiver at `address` (dotted IPv4),
    // asking for its code when it wants one; true when logged in.
    virtual bool LoginToReceiver(const std::string& address) = 0;
    // Connects to a quick profile's receiver and logs in (projecting when it
    // is free), saving the profile when it is reached; true when reached.
    virtual bool ConnectReceiverByIp(const QuickProfile& profile) = 0;
    // Whether the connect that follows moved the PC onto the profile's
    // network (the profile is saved with it then).
    virtual void SetWifiJoined(bool joined) = 0;

    // While one lives, a start of the session's projection sends no request
    // and counts as started (USB sharing attaches the devices and has
    // started the stream itself).
    class StartHold {
    public:
        explicit StartHold(SessionControl& session) : m_session(session) {
            m_session.HoldStarts(true);
        }
        ~StartHold() { m_session.HoldStarts(false); }
        StartHold(const StartHold&) = delete;
        StartHold& operator=(const StartHold&) = delete;

    private:
        SessionControl& m_session;
    };

protected:
    // StartHold's two ends (holds nest).
    virtual void HoldStarts(bool held) = 0;
};

// The USB-sharing rule as the session applies it before its requests: the
// devices are shared with the receiver before a projection starts and
// given back before it stops. The features implement it.
class SessionSharing {
public:
    virtual ~SessionSharing() = default;
    // Before a start request to the receiver at `address` (dotted).
    virtual void BeforeStart(const std::string& address) = 0;
    // Before a stop request.
    virtual void BeforeStop() = 0;
};

}  // namespace pemuapp
