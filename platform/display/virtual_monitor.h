// VirtualMonitor: a monitor of the X screen that no output shows, beside the
// physical monitors: the extended screen that a projection captures and the
// receiver shows.
//
// The X11 form uses the resize-and-rotate extension's monitor list (1.5 and
// later). Where the screen is wider than its monitors, the virtual monitor
// takes the room on their right; otherwise the screen is first grown
// (XRRSetScreenSize) within the server's size range. The monitor is defined
// with XRRSetMonitor under kVirtualMonitorName (as `xrandr --setmonitor`
// does); Remove deletes it and gives the screen back the size it had. A
// monitor of that name that is already there (left by a run that ended
// abruptly) is taken over. The monitor and the size change belong to the
// object: its destructor removes them.
//
// FakeVirtualMonitor (fake_virtual_monitor.h) plays it for tests.
// THREADING: one owner thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kVirtualMonitorName = "PEMU-EXTENDED";
// The smallest virtual monitor worth projecting.
inline constexpr int kVirtualMonitorMinWidth = 640;
inline constexpr int kVirtualMonitorMinHeight = 480;

// A rectangle of the screen, in pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const ScreenArea&) const = default;
};

// The screen as the planner sees it.
struct ScreenLayout {
    int width = 0;  // the screen now
    int height = 0;
    int maxWidth = 0;  // the largest size the server takes
    int maxHeight = 0;
    // The monitors the screen has, the physical ones (an output shows them)
    // and any other monitor defined on it; the first is the primary one.
    std::vector<ScreenArea> monitors;
};

struct VirtualMonitorPlan {
    ScreenArea area;  // where the virtual monitor goes
    // The size the screen needs for it: the present size when it fits.
    int screenWidth = 0;
    int screenHeight = 0;
};

// Where a virtual monitor as large as the primary monitor (the whole screen
// when it has none) fits on the right of all monitors, growing the screen as
// far as its range allows; a smaller one when only that fits. nullopt when
// not even kVirtualMonitorMinWidth x kVirtualMonitorMinHeight fits.
std::optional<VirtualMonitorPlan> PlanVirtualMonitor(const ScreenLayout& layout);

class VirtualMonitor {
public:
    virtual ~VirtualMonitor() = default;

    // On the X display `display` (empty: DISPLAY); nullptr without one.
    static std::unique_ptr<VirtualMonitor> Create(const std::string& display = {});

    // The server keeps monitors of its own (resize-and-rotate 1.5 or later).
    virtual bool Supported() = 0;
    // The extension's version as "major.minor"; empty without it.
    virtual std::string Version() = 0;
    // Puts the monitor in place (growing the screen where it must); true
    // with it there, also when it was there already.
    virtual bool Add() = 0;
    // The monitor's area while it is there.
    virtual std::optional<ScreenArea> Area() = 0;
    // Deletes the monitor and gives the screen back the size it had before
    // Add grew it; nothing when there is none.
    virtual void Remove() = 0;
    // Why the last Add failed, for the log; empty after a success.
    virtual std::string LastError() = 0;
};

}  // namespace platform
