#include "platform/x11/x_cursor_monitor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

#include "platform/x11/x_error_trap.h"

namespace platform {

XCursorMonitor::XCursorMonitor(XDisplay* display, XId root) : m_display(display), m_root(root) {}

XCursorMonitor::~XCursorMonitor() {
    if (m_xiOpcode >= 0) {
        m_display->RemoveEventHandler(GenericEvent, this);
        SelectRawMotion(false);
    }
    if (m_eventBase >= 0) {
        m_display->RemoveEventHandler(m_eventBase + XFixesCursorNotify, this);
        XFixesSelectCursorInput(m_display->display(), m_root, 0);
    }
}

bool XCursorMonitor::Init() {
    int errorBase = 0;
    Display* display = m_display->display();
    if (!XFixesQueryExtension(display, &m_eventBase, &errorBase)) {
        m_eventBase = -1;
        return false;
    }
    m_display->AddEventHandler(m_eventBase + XFixesCursorNotify, this);
    XFixesSelectCursorInput(display, m_root, XFixesDisplayCursorNotifyMask);
    ReadShape();
    SelectMotion();
    return true;
}

void XCursorMonitor::SelectRawMotion(bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawMotion);
    }
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    XISelectEvents(m_display->display(), m_root, &mask, 1);
}

void XCursorMonitor::ListenForMotion(bool on) {
    if (m_xiOpcode < 0 || on == m_listening) {
        return;
    }
    SelectRawMotion(on);
    m_listening = on;
    m_moved = true;  // what happened meanwhile is not known
}

void XCursorMonitor::SelectMotion() {
    Display* display = m_display->display();
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        return;  // the position is asked for at every cursor turn
    }
    // Raw motion goes to the root window of every client that selects it,
    // whichever window the pointer is over.
    XErrorTrap trap(display);
    SelectRawMotion(true);
    if (trap.LastErrorAndDisable() != 0) {
        return;
    }
    m_xiOpcode = opcode;
    m_listening = true;
    m_display->AddEventHandler(GenericEvent, this);
}

void XCursorMonitor::HandleXEvent(const XEvent& event) {
    if (event.type == GenericEvent) {
        if (event.xcookie.extension == m_xiOpcode) {
            m_moved = true;
        }
        return;
    }
    if (event.type == m_eventBase + XFixesCursorNotify) {
        ReadShape();
    }
}

void XCursorMonitor::ReadShape() {
    XFixesCursorImage* image = nullptr;
    {
        XErrorTrap trap(m_display->display());
        image = XFixesGetCursorImage(m_display->display());
        if (trap.LastErrorAndDisable() != 0 && image) {
            XFree(image);
            image = nullptr;
        }
    }
    if (!image) {
        return;
    }
    m_shape.width = image->width;
    m_shape.height = image->height;
    m_shape.hotX = image->xhot;
    m_shape.hotY = image->yhot;
    // Xlib hands the pixels out as longs (64 bits here), one per pixel.
    const size_t count = static_cast<size_t>(image->width) * image->height;
    m_shape.argb.resize(count);
    for (size_t i = 0; i < count; ++i) {
        m_shape.argb[i] = static_cast<uint32_t>(image->pixels[i]);
    }
    ++m_serial;
    XFree(image);
}

bool XCursorMonitor::QueryPosition(int* x, int* y) {
    m_moved = false;
    Window root = 0, child = 0;
    int winX = 0, winY = 0;
    unsigned int mask = 0;
    return XQueryPointer(m_display->display(), m_root, &root, &child, x, y, &winX, &winY, &mask);
}

}  // namespace platform
