// The monitors of an X screen as a test sets and reads them, over the
// resize-and-rotate extension (what `xrandr --listmonitors`, `--setmonitor`,
// `--output ... --off` and `--fb` do). Each call opens a connection of its
// own; the server keeps what was set after it closes (the test servers run
// with -noreset).
#pragma once

#include <memory>
#include <string>
#include <vector>

// Xlib last: its macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace testsupport {

struct SeenMonitor {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    bool hasOutput = false;
};

namespace detail {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

inline DisplayPtr OpenDisplay(const std::string& display) {
    return DisplayPtr(XOpenDisplay(display.c_str()));
}

inline int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace detail

inline std::vector<SeenMonitor> ScreenMonitors(const std::string& display) {
    std::vector<SeenMonitor> seen;
    detail::DisplayPtr d = detail::OpenDisplay(display);
    if (!d) {
        return seen;
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(d.get(), DefaultRootWindow(d.get()), False, &count);
    for (int i = 0; monitors && i < count; ++i) {
        char* name = XGetAtomName(d.get(), monitors[i].name);
        seen.push_back({name ? name : "", monitors[i].x, monitors[i].y, monitors[i].width,
                        monitors[i].height, monitors[i].noutput > 0});
        if (name) {
            XFree(name);
        }
    }
    if (monitors) {
        XRRFreeMonitors(monitors);
    }
    return seen;
}

// The screen's size as the server has it now; false when unreadable.
inline bool ScreenSize(const std::string& display, int* width, int* height) {
    detail::DisplayPtr d = detail::OpenDisplay(display);
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!d || !XGetGeometry(d.get(), DefaultRootWindow(d.get()), &root, &x, &y, &w, &h, &border,
                            &depth)) {
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Switches every output off and makes the screen width x height: a screen
// that no physical monitor covers and that may grow back to the size the
// server started with.
inline bool ShrinkWithoutOutputs(const std::string& display, int width, int height) {
    detail::DisplayPtr d = detail::OpenDisplay(display);
    if (!d) {
        return false;
    }
    XErrorHandler old = XSetErrorHandler(detail::IgnoreError);
    const Window root = DefaultRootWindow(d.get());
    XRRScreenResources* res = XRRGetScreenResources(d.get(), root);
    for (int i = 0; res && i < res->ncrtc; ++i) {
        XRRSetCrtcConfig(d.get(), res, res->crtcs[i], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr,
                         0);
    }
    if (res) {
        XRRFreeScreenResources(res);
    }
    XRRSetScreenSize(d.get(), root, width, height, width / 4, height / 4);
    XSync(d.get(), False);
    XSetErrorHandler(old);
    int w = 0, h = 0;
    return ScreenSize(display, &w, &h) && w == width && h == height;
}

// Defines the monitor `name` at the area (like `xrandr --setmonitor`), shown
// by the screen's first output when `withOutput`: that output's own monitor
// then covers only this area.
inline bool DefineMonitor(const std::string& display, const std::string& name, int x, int y,
                          int width, int height, bool withOutput) {
    detail::DisplayPtr d = detail::OpenDisplay(display);
    if (!d) {
        return false;
    }
    const Window root = DefaultRootWindow(d.get());
    XRRScreenResources* res = XRRGetScreenResources(d.get(), root);
    const bool output = withOutput && res && res->noutput > 0;
    XRRMonitorInfo* monitor = XRRAllocateMonitor(d.get(), output ? 1 : 0);
    monitor->name = XInternAtom(d.get(), name.c_str(), False);
    monitor->x = x;
    monitor->y = y;
    monitor->width = width;
    monitor->height = height;
    monitor->mwidth = width / 4;
    monitor->mheight = height / 4;
    if (output) {
        monitor->outputs[0] = res->outputs[0];
    }
    XRRSetMonitor(d.get(), root, monitor);
    XSync(d.get(), False);
    XFree(monitor);
    if (res) {
        XRRFreeScreenResources(res);
    }
    return true;
}

}  // namespace testsupport
