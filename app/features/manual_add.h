// ManualAdd: menu command 20231 "Manually add device": the address page
// (a common dialog of type 32) asks for a receiver's address, the engine's
// login connects to it, and the conference information of the new session
// is fetched before the main window shows again. The receiver joins the
// engine's receiver list before the login (listed by its address until the
// login names it). One add at a time; a failed login returns the window to
// its search page. While the search page's companion window (titled
// "Pemu ") is open, the command only brings it up and asks it to connect by
// address itself (the window the program made for the page, never one
// found by its title).
//
// THREADING: user-interface thread.
#pragma once

#include <cstdint>

namespace pemuapp {

class ConferenceInfo;
class FeatureHost;
class SessionControl;

inline constexpr uint32_t kCmdManualAddDevice = 20231;
// Asks the search page's window to connect by address from its own page.
inline constexpr uint32_t kCmdConnectByAddress = 10383;

class ManualAdd {
public:
    ManualAdd(FeatureHost& host, SessionControl& session, ConferenceInfo& conference)
        : m_host(host), m_session(session), m_conference(conference) {}

    // True when a receiver was added and logged in to.
    bool OnManualAddDevice();
    // The search page, when it is open: shown and sent
    // kCmdConnectByAddress; true then.
    bool HandToSearchPage();
    bool Running() const { return m_running; }

private:
    FeatureHost& m_host;
    SessionControl& m_session;
    ConferenceInfo& m_conference;
    bool m_running = false;
};

}  // namespace pemuapp
