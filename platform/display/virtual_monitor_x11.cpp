// The virtual monitor over the X resize-and-rotate extension's monitors.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>

#include "platform/display/virtual_monitor.h"
#include "platform/x11/x_display.h"
#include "platform/x11/x_error_trap.h"

namespace platform {
namespace {

struct MonitorsFree {
    void operator()(XRRMonitorInfo* m) const { XRRFreeMonitors(m); }
};

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

class VirtualMonitorX11 final : public VirtualMonitor {
public:
    explicit VirtualMonitorX11(Display* display)
        : m_display(display), m_root(DefaultRootWindow(display)) {
        int event = 0, error = 0;
        if (XRRQueryExtension(display, &event, &error) &&
            XRRQueryVersion(display, &m_major, &m_minor)) {
            m_hasRandr = true;
        }
        m_name = XInternAtom(display, kVirtualMonitorName, False);
        const int screen = DefaultScreen(display);
        // Millimetres per pixel as the server reported them: new sizes keep
        // the screen's pixel density.
        m_mmPerPixelX = static_cast<double>(DisplayWidthMM(display, screen)) /
                        std::max(1, DisplayWidth(display, screen));
        m_mmPerPixelY = static_cast<double>(DisplayHeightMM(display, screen)) /
                        std::max(1, DisplayHeight(display, screen));
    }

    ~VirtualMonitorX11() override {
        Remove();
        XCloseDisplay(m_display);
    }

    bool Supported() override {
        return m_hasRandr && (m_major > 1 || (m_major == 1 && m_minor >= 5));
    }

    std::string Version() override {
        return m_hasRandr ? std::to_string(m_major) + "." + std::to_string(m_minor) : std::string();
    }

    bool Add() override {
        m_error.clear();
        if (!Supported()) {
            m_error = "the X server keeps no monitors of its own (resize-and-rotate " +
                      (m_hasRandr ? Version() : std::string("missing")) + ", 1.5 needed)";
            return false;
        }
        if (Area()) {
            return true;
        }
        ScreenLayout layout;
        if (!ReadLayout(&layout)) {
            m_error = "the screen's size and monitors cannot be read";
            return false;
        }
        const std::optional<VirtualMonitorPlan> plan = PlanVirtualMonitor(layout);
        if (!plan) {
            m_error = "no room for a monitor beside the others: the screen is " +
                      SizeText(layout.width, layout.height) + " and grows to " +
                      SizeText(layout.maxWidth, layout.maxHeight) + " at most";
            return false;
        }
        const bool grow = plan->screenWidth != layout.width || plan->screenHeight != layout.height;
        if (grow) {
            if (!SetScreenSize(plan->screenWidth, plan->screenHeight)) {
                m_error =
                    "the screen cannot grow to " + SizeText(plan->screenWidth, plan->screenHeight);
                return false;
            }
            m_grew = true;
            m_sizeBefore = {0, 0, layout.width, layout.height};
            m_sizeGrown = {0, 0, plan->screenWidth, plan->screenHeight};
        }
        if (!Define(plan->area) || !Area()) {
            m_error = "the server did not take the monitor " +
                      SizeText(plan->area.width, plan->area.height) + "+" +
                      std::to_string(plan->area.x) + "+" + std::to_string(plan->area.y);
            Remove();
            return false;
        }
        return true;
    }

    std::optional<ScreenArea> Area() override {
        if (!Supported()) {
            return std::nullopt;
        }
        int count = 0;
        std::unique_ptr<XRRMonitorInfo, MonitorsFree> monitors(
            XRRGetMonitors(m_display, m_root, False, &count));
        for (int i = 0; monitors && i < count; ++i) {
            const XRRMonitorInfo& m = monitors.get()[i];
            if (m.name == m_name) {
                return ScreenArea{m.x, m.y, m.width, m.height};
            }
        }
        return std::nullopt;
    }

    void Remove() override {
        if (!Supported()) {
            return;
        }
        if (Area()) {
            XErrorTrap trap(m_display);
            XRRDeleteMonitor(m_display, m_root, m_name);
            XSync(m_display, False);
            trap.LastErrorAndDisable();
        }
        if (m_grew) {
            m_grew = false;
            // Only a screen still at the size this object gave it goes back:
            // a size someone chose since stays.
            int width = 0, height = 0;
            if (ScreenSize(&width, &height) && width == m_sizeGrown.width &&
                height == m_sizeGrown.height) {
                SetScreenSize(m_sizeBefore.width, m_sizeBefore.height);
            }
        }
    }

    std::string LastError() override { return m_error; }

private:
    bool ScreenSize(int* width, int* height) {
        return platform::RootWindowSize(m_display, DefaultScreen(m_display), width, height);
    }

    bool ReadLayout(ScreenLayout* layout) {
        if (!ScreenSize(&layout->width, &layout->height)) {
            return false;
        }
        int minWidth = 0, minHeight = 0;
        if (!XRRGetScreenSizeRange(m_display, m_root, &minWidth, &minHeight, &layout->maxWidth,
                                   &layout->maxHeight)) {
            layout->maxWidth = layout->width;
            layout->maxHeight = layout->height;
        }
        int count = 0;
        std::unique_ptr<XRRMonitorInfo, MonitorsFree> monitors(
            XRRGetMonitors(m_display, m_root, True, &count));
        for (int i = 0; monitors && i < count; ++i) {
            const XRRMonitorInfo& m = monitors.get()[i];
            if (m.name == m_name) {
                continue;
            }
            const ScreenArea area{m.x, m.y, m.width, m.height};
            if (m.primary) {
                layout->monitors.insert(layout->monitors.begin(), area);
            } else {
                layout->monitors.push_back(area);
            }
        }
        return true;
    }

    int Millimetres(int pixels, double perPixel) const {
        return std::max(1, static_cast<int>(pixels * perPixel + 0.5));
    }

    bool SetScreenSize(int width, int height) {
        XErrorTrap trap(m_display);
        XRRSetScreenSize(m_display, m_root, width, height, Millimetres(width, m_mmPerPixelX),
                         Millimetres(height, m_mmPerPixelY));
        XSync(m_display, False);
        int nowWidth = 0, nowHeight = 0;
        return trap.LastErrorAndDisable() == 0 && ScreenSize(&nowWidth, &nowHeight) &&
               nowWidth == width && nowHeight == height;
    }

    bool Define(const ScreenArea& area) {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(m_display, 0);
        if (!monitor) {
            return false;
        }
        monitor->name = m_name;
        monitor->primary = False;
        monitor->automatic = False;
        monitor->x = area.x;
        monitor->y = area.y;
        monitor->width = area.width;
        monitor->height = area.height;
        monitor->mwidth = Millimetres(area.width, m_mmPerPixelX);
        monitor->mheight = Millimetres(area.height, m_mmPerPixelY);
        XErrorTrap trap(m_display);
        XRRSetMonitor(m_display, m_root, monitor);
        XSync(m_display, False);
        XFree(monitor);
        return trap.LastErrorAndDisable() == 0;
    }

    Display* m_display;
    Window m_root;
    Atom m_name = 0;
    bool m_hasRandr = false;
    int m_major = 0, m_minor = 0;
    double m_mmPerPixelX = 0.26, m_mmPerPixelY = 0.26;
    bool m_grew = false;
    ScreenArea m_sizeBefore, m_sizeGrown;
    std::string m_error;
};

}  // namespace

std::unique_ptr<VirtualMonitor> VirtualMonitor::Create(const std::string& display) {
    Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!d) {
        return nullptr;
    }
    return std::make_unique<VirtualMonitorX11>(d);
}

}  // namespace platform
