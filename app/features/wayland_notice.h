// WaylandNotice: the start-up word to a user whose desktop is a Wayland
// session. There the program captures the screen through the session's X
// server, which shows the windows of X programs alone, so a projection
// would show a mostly black screen without a word. Every start logs the
// kind of session; on a Wayland session a message box in the user's
// language says what the receivers show and how to log in to an X11
// session, once: the settings key WaylandNoticeShown keeps that it was
// shown, and later starts only log. It changes nothing else: the program
// goes on as on any desktop.
//
// THREADING: user-interface thread (a start-up step).
#pragma once

#include <utility>

#include "platform/desktop_session.h"

namespace pemuapp {

class FeatureHost;

// The settings key that keeps that the notice was shown ("true").
inline constexpr const char* kWaylandNoticeKey = "WaylandNoticeShown";

class WaylandNotice {
public:
    // `session`: the desktop the program runs in (read once at start).
    WaylandNotice(FeatureHost& host, platform::DesktopSession session)
        : m_host(host), m_session(std::move(session)) {}

    // Logs the session and shows the notice when it is due; returns once
    // the user closed it.
    void Run();

private:
    FeatureHost& m_host;
    platform::DesktopSession m_session;
};

}  // namespace pemuapp
