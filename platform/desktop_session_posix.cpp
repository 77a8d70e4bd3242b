#include "platform/desktop_session.h"

#include <strings.h>

#include <cstdlib>

namespace platform {

DesktopSession DesktopSession::From(const char* sessionType, const char* waylandDisplay) {
    DesktopSession s;
    s.sessionType = sessionType ? sessionType : "";
    s.waylandDisplay = waylandDisplay ? waylandDisplay : "";
    s.wayland = ::strcasecmp(s.sessionType.c_str(), "wayland") == 0 || !s.waylandDisplay.empty();
    return s;
}

DesktopSession DesktopSession::FromEnvironment() {
    return From(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
}

std::string DesktopSession::Describe() const {
    std::string set;
    if (!sessionType.empty()) {
        set = "XDG_SESSION_TYPE=" + sessionType;
    }
    if (!waylandDisplay.empty()) {
        set += (set.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + waylandDisplay;
    }
    std::string text = wayland ? "Wayland" : "X11";
    if (!set.empty()) {
        text += " (" + set + ")";
    }
    return text;
}

}  // namespace platform
