// The kind of desktop session the program runs in, as the session manager
// tells its programs through the environment: XDG_SESSION_TYPE ("x11",
// "wayland", "tty", ...) and WAYLAND_DISPLAY (set for the programs of a
// Wayland session). On a Wayland session the program still talks to an X
// server (the session's X server for X programs), and a capture through X
// shows the windows of X programs alone: the desktop and the windows of
// Wayland programs stay black. This only reads; what to tell the user is
// the program's.
//
// THREADING: any thread; FromEnvironment reads the process's environment,
// so call it before threads that change it.
#pragma once

#include <string>

namespace platform {

struct DesktopSession {
    bool wayland = false;
    std::string sessionType;     // XDG_SESSION_TYPE as given; empty: unset
    std::string waylandDisplay;  // WAYLAND_DISPLAY as given; empty: unset

    // A Wayland session when XDG_SESSION_TYPE says "wayland" (any letter
    // case) or WAYLAND_DISPLAY names a display; null stands for unset.
    static DesktopSession From(const char* sessionType, const char* waylandDisplay);
    // The session of this process's environment.
    static DesktopSession FromEnvironment();

    // For a log line: "Wayland (XDG_SESSION_TYPE=wayland,
    // WAYLAND_DISPLAY=wayland-0)", "X11 (XDG_SESSION_TYPE=x11)", the
    // variables that are set alone.
    std::string Describe() const;
};

}  // namespace platform
