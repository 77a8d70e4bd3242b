// The desktop session as the environment tells it: which values make a
// Wayland session, and what the log line names.
#include "platform/desktop_session.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopSessionTest, WaylandByEitherVariable) {
    const struct {
        const char* sessionType;     // null: unset
        const char* waylandDisplay;  // null: unset
        bool wayland;
        const char* described;
    } rows[] = {
        {nullptr, nullptr, false, "X11"},
        {"x11", nullptr, false, "X11 (XDG_SESSION_TYPE=x11)"},
        {"tty", "", false, "X11 (XDG_SESSION_TYPE=tty)"},
        {"wayland", nullptr, true, "Wayland (XDG_SESSION_TYPE=wayland)"},
        {"Wayland", nullptr, true, "Wayland (XDG_SESSION_TYPE=Wayland)"},
        {nullptr, "wayland-0", true, "Wayland (WAYLAND_DISPLAY=wayland-0)"},
        // A Wayland display in an X11 session's environment: X programs
        // still see only part of what the user sees.
        {"x11", "wayland-1", true, "Wayland (XDG_SESSION_TYPE=x11, WAYLAND_DISPLAY=wayland-1)"},
        {"waylandx", nullptr, false, "X11 (XDG_SESSION_TYPE=waylandx)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.described);
        const platform::DesktopSession s =
            platform::DesktopSession::From(row.sessionType, row.waylandDisplay);
        EXPECT_EQ(s.wayland, row.wayland);
        EXPECT_EQ(s.Describe(), row.described);
    }
}

}  // namespace
