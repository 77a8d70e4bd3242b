// ExtendedDesktop: extending the desktop onto the receiver (a second,
// virtual screen whose picture is projected) instead of mirroring, and the
// display enumeration behind the main dialog's list of resolutions.
//
// The extended screen is a virtual monitor of the X screen beside the
// physical ones (platform::VirtualMonitor): Enable puts it in place, growing
// the screen where the server allows it, and Disable takes it away and gives
// the screen its size back. Where the server has no room for one (or keeps
// no monitors of its own), Enable gives E_FAIL and the caller keeps
// mirroring. The mode and output lists come from the display settings.
// THREADING: user-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/system/os_version.h"
#include "platform/display/display_settings.h"
#include "platform/display/virtual_monitor.h"

class Logger;

namespace pemuapp {

inline constexpr int32_t kEFail = static_cast<int32_t>(0x80004005);

class ExtendedDesktop {
public:
    // `display`, `monitor` and `log` are borrowed and may be null (no
    // display: empty lists; no monitor: no extended screen); they must
    // outlive the object.
    ExtendedDesktop(platform::DisplaySettings* display, Logger* log,
                    platform::VirtualMonitor* monitor = nullptr)
        : m_display(display), m_monitor(monitor), m_log(log) {}

    // Classifies the system (driver types 12 to 18 are served) and binds
    // the virtual monitor. False when none can be had here (logged).
    bool Init(const OsVersionInfo& os);
    int DriverType() const { return m_type; }
    // The version of what makes the monitor (the X extension's); empty
    // without one.
    std::string DriverVersion() const;

    // Asks whether the extended screen exists. True for served types.
    bool Detect();
    bool ExtendedScreenPresent() const { return m_screenPresent; }
    // Puts the extended screen in place: 0 on success, kEFail when none can
    // be had (the reason is logged).
    int32_t Enable();
    // The extended screen's display number (1, the one beside the primary
    // screen); -1 when there is none, -2 on a type that is not served.
    int GetScreenNumber();
    // Where the extended screen lies on the X screen, while it is there.
    std::optional<platform::ScreenArea> ScreenArea();
    // Leaves extended-desktop mode, taking the extended screen away: 0, or
    // kEFail on a type not served.
    int32_t Disable();

    // Whether the primary display offers exactly 1920 x 1080.
    bool IsMode1920x1080Available();
    // The outputs attached to the desktop, in order.
    std::vector<platform::DisplayOutput> EnumAttachedDisplays();
    // Appends every landscape mode (height below width) of the first
    // attached display to *list as (width, height), one entry per mode: a
    // size at several rates is listed several times.
    void CollectResolutions(std::vector<std::pair<int, int>>* list);

private:
    bool Served() const { return m_type >= 12 && m_type <= 18; }

    platform::DisplaySettings* m_display;
    platform::VirtualMonitor* m_monitor;
    Logger* m_log;
    int m_type = 0;
    bool m_screenPresent = false;
};

}  // namespace pemuapp
