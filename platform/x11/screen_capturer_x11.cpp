#include "platform/x11/screen_capturer_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include "platform/x11/x_error_trap.h"

namespace platform {

std::unique_ptr<ScreenCapturerX11> ScreenCapturerX11::Create(const Options& options) {
    std::unique_ptr<XDisplay> display = XDisplay::Open(options.display);
    if (!display) {
        return nullptr;
    }
    std::unique_ptr<ScreenCapturerX11> capturer(new ScreenCapturerX11(std::move(display), options));
    if (!capturer->Init()) {
        return nullptr;
    }
    return capturer;
}

bool ScreenCapturerX11::TargetSize(const Options& options, int* width, int* height) {
    std::unique_ptr<XDisplay> opened = XDisplay::Open(options.display);
    if (!opened) {
        return false;
    }
    ::Display* display = opened->display();
    if (options.screen < 0 || options.screen >= ScreenCount(display)) {
        return false;
    }
    const Window target = options.window ? options.window : RootWindow(display, options.screen);
    XWindowAttributes attributes{};
    XErrorTrap trap(display);
    const Status ok = XGetWindowAttributes(display, target, &attributes);
    if (trap.LastErrorAndDisable() != 0 || !ok || attributes.width <= 0 || attributes.height <= 0) {
        return false;
    }
    CaptureRect read = CaptureRect::FromSize(attributes.width, attributes.height);
    if (!options.area.IsEmpty()) {
        read = read.Intersect(options.area);
    }
    if (read.IsEmpty()) {
        return false;
    }
    *width = read.Width();
    *height = read.Height();
    return true;
}

ScreenCapturerX11::ScreenCapturerX11(std::unique_ptr<XDisplay> display, const Options& options)
    : m_display(std::move(display)), m_options(options) {}

ScreenCapturerX11::~ScreenCapturerX11() {
    m_display->RemoveEventHandler(ConfigureNotify, this);
    m_display->RemoveEventHandler(DestroyNotify, this);
    ReleaseDamage();
    m_buffer.Release();
}

bool ScreenCapturerX11::Init() {
    ::Display* display = m_display->display();
    if (m_options.screen < 0 || m_options.screen >= ScreenCount(display)) {
        return false;
    }
    m_root = RootWindow(display, m_options.screen);
    m_target = m_options.window ? m_options.window : m_root;
    {
        // Size changes of the target arrive as ConfigureNotify.
        XErrorTrap trap(display);
        XSelectInput(display, m_target, StructureNotifyMask);
        if (trap.LastErrorAndDisable() != 0) {
            return false;
        }
    }
    m_display->AddEventHandler(ConfigureNotify, this);
    m_display->AddEventHandler(DestroyNotify, this);
    if (!m_buffer.Init(display, m_target, m_options.useShm, m_options.area) || !ResizeFrame()) {
        return false;
    }
    if (m_options.useDamage) {
        m_damageOk = InitDamage();
    }
    return true;
}

bool ScreenCapturerX11::InitDamage() {
    ::Display* display = m_display->display();
    int errorBase = 0, fixesEvent = 0, fixesError = 0;
    if (!XDamageQueryExtension(display, &m_damageEventBase, &errorBase) ||
        !XFixesQueryExtension(display, &fixesEvent, &fixesError)) {
        return false;
    }
    XErrorTrap trap(display);
    // One notification when the damaged area goes from empty to not empty;
    // the area itself is read with XDamageSubtract at capture time.
    m_damage = XDamageCreate(display, m_target, XDamageReportNonEmpty);
    m_damageRegion = XFixesCreateRegion(display, nullptr, 0);
    if (trap.LastErrorAndDisable() != 0 || !m_damage || !m_damageRegion) {
        ReleaseDamage();
        return false;
    }
    m_display->AddEventHandler(m_damageEventBase + XDamageNotify, this);
    return true;
}

void ScreenCapturerX11::ReleaseDamage() {
    ::Display* display = m_display->display();
    if (m_damageEventBase >= 0) {
        m_display->RemoveEventHandler(m_damageEventBase + XDamageNotify, this);
    }
    XErrorTrap trap(display);
    if (m_damage) {
        XDamageDestroy(display, m_damage);
        m_damage = 0;
    }
    if (m_damageRegion) {
        XFixesDestroyRegion(display, m_damageRegion);
        m_damageRegion = 0;
    }
    trap.LastErrorAndDisable();
}

bool ScreenCapturerX11::ResizeFrame() {
    const int width = m_buffer.Width();
    const int height = m_buffer.Height();
    if (width <= 0 || height <= 0) {
        return false;
    }
    int sharedStride = 0;
    uint8_t* shared = m_buffer.SharedPixels(&sharedStride);
    if (shared) {
        // The server's writes are the frame: no copy per capture.
        m_frame.shared = shared;
        m_frame.stride = sharedStride;
        m_frame.pixels = {};
    } else if (m_frame.shared || width != m_frame.width || height != m_frame.height) {
        // Only here does the frame grow or shrink: a size change.
        m_frame.shared = nullptr;
        m_frame.stride = width * 4;
        m_frame.pixels.assign(static_cast<size_t>(m_frame.stride) * height, 0);
    }
    m_frame.width = width;
    m_frame.height = height;
    m_updated = UpdateRegion(CaptureRect::FromSize(width, height), m_options.blockGrid);
    m_fullFrameNeeded = true;
    return true;
}

void ScreenCapturerX11::HandleXEvent(const XEvent& event) {
    if (event.type == DestroyNotify) {
        if (event.xdestroywindow.window == m_target) {
            m_targetGone = true;
        }
        return;
    }
    if (event.type == ConfigureNotify) {
        // A part of the target is read again whenever the target's size
        // changes: the part may now be cut differently.
        if (event.xconfigure.window == m_target &&
            (!m_options.area.IsEmpty() || event.xconfigure.width != m_frame.width ||
             event.xconfigure.height != m_frame.height)) {
            m_sizeChanged = true;
        }
        return;
    }
    if (event.type == m_damageEventBase + XDamageNotify) {
        m_damaged = true;
    }
}

ScreenCapturerX11::Result ScreenCapturerX11::CaptureFrame() {
    m_display->ProcessPendingEvents();
    ::Display* display = m_display->display();
    if (m_targetGone) {
        return Result::kErrorPermanent;
    }
    if (m_sizeChanged || !m_buffer.IsInitialized()) {
        m_sizeChanged = false;
        if (!m_buffer.Init(display, m_target, m_options.useShm, m_options.area)) {
            return m_options.window ? Result::kErrorPermanent : Result::kErrorTemporary;
        }
        if (!ResizeFrame()) {
            return Result::kErrorTemporary;
        }
    }

    m_updated.Clear();
    // One trap for the whole capture: the damage read ends in a round trip
    // and the pixel read in another, so the trap adds none of its own.
    XErrorTrap trap(display);
    if (m_damageOk) {
        m_damaged = false;
        if (m_fullFrameNeeded) {
            XDamageSubtract(display, m_damage, None, None);
        } else {
            XDamageSubtract(display, m_damage, None, m_damageRegion);
            int count = 0;
            XRectangle* rects = XFixesFetchRegion(display, m_damageRegion, &count);
            // The damage lies on the target; the frame starts at the buffer's origin.
            const int dx = m_buffer.OriginX(), dy = m_buffer.OriginY();
            for (int i = 0; rects && i < count; ++i) {
                m_updated.Add({rects[i].x - dx, rects[i].y - dy, rects[i].x + rects[i].width - dx,
                               rects[i].y + rects[i].height - dy});
            }
            if (rects) {
                XFree(rects);
            }
        }
    }
    if (m_fullFrameNeeded || !m_damageOk) {
        m_updated.Clear();
        m_updated.AddAll();
    }
    if (m_updated.IsEmpty()) {
        if (trap.LastErrorAndDisable() != 0) {
            m_fullFrameNeeded = true;
        }
        return Result::kSuccess;
    }
    // Grid-aligned rectangles may overlap after widening; merging the
    // touching ones here saves copying shared pixels twice.
    m_updated.Merge(0);
    const std::vector<CaptureRect>& rects = m_updated.Rects();
    const bool read = m_buffer.Capture(rects.data(), static_cast<int>(rects.size()), m_frame.Data(),
                                       m_frame.stride);
    if (trap.LastErrorAndDisable() != 0 || !read) {
        // The target may have changed size between the event and the read
        // (or the damage could not be read: the next capture takes it all).
        m_sizeChanged = true;
        m_fullFrameNeeded = true;
        return Result::kErrorTemporary;
    }
    m_fullFrameNeeded = false;
    return Result::kSuccess;
}

}  // namespace platform
