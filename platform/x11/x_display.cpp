#include "platform/x11/x_display.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace platform {

std::unique_ptr<XDisplay> XDisplay::Open(const std::string& name) {
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display) {
        return nullptr;
    }
    return std::unique_ptr<XDisplay>(new XDisplay(display));
}

int XDisplay::ConnectionFd() const {
    return ConnectionNumber(m_display);
}

XDisplay::~XDisplay() {
    XCloseDisplay(m_display);
}

void XDisplay::AddEventHandler(int type, EventHandler* handler) {
    m_handlers[type].push_back(handler);
}

void XDisplay::RemoveEventHandler(int type, EventHandler* handler) {
    auto it = m_handlers.find(type);
    if (it == m_handlers.end()) {
        return;
    }
    std::erase(it->second, handler);
    if (it->second.empty()) {
        m_handlers.erase(it);
    }
}

void XDisplay::ProcessPendingEvents() {
    // XPending flushes the output buffer and reads what the socket holds.
    int pending = XPending(m_display);
    for (int i = 0; i < pending; ++i) {
        XEvent event;
        XNextEvent(m_display, &event);
        // By index, looking the list up again each time: a handler may
        // remove itself (or another) while it runs.
        for (size_t h = 0;; ++h) {
            auto it = m_handlers.find(event.type);
            if (it == m_handlers.end() || h >= it->second.size()) {
                break;
            }
            it->second[h]->HandleXEvent(event);
        }
    }
}

namespace {

struct QueuedRootSize {
    Window root = 0;
    int width = -1;
    int height = -1;
};

// XCheckIfEvent's predicate: notes each ConfigureNotify of the root and takes
// none, so that the queue stays as it was.
Bool NoteRootSize(Display*, XEvent* event, XPointer arg) {
    auto* seen = reinterpret_cast<QueuedRootSize*>(arg);
    if (event->type == ConfigureNotify && event->xconfigure.window == seen->root) {
        seen->width = event->xconfigure.width;
        seen->height = event->xconfigure.height;
    }
    return False;
}

}  // namespace

bool QueuedRootWindowSize(_XDisplay* display, int screen, int* width, int* height) {
    QueuedRootSize seen;
    seen.root = RootWindow(display, screen);
    XEvent unused;
    // Looks at the queue, reads what the socket holds (no wait) and looks at
    // what came; the queue is walked in order, so the last size stays.
    XCheckIfEvent(display, &unused, &NoteRootSize, reinterpret_cast<XPointer>(&seen));
    if (seen.width < 0) {
        return false;
    }
    *width = seen.width;
    *height = seen.height;
    return true;
}

bool RootWindowSize(_XDisplay* display, int screen, int* width, int* height) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned w = 0;
    unsigned h = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display, RootWindow(display, screen), &root, &x, &y, &w, &h, &border,
                      &depth)) {
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

void RootWindowSizeOrOpening(_XDisplay* display, int screen, int* width, int* height) {
    if (!RootWindowSize(display, screen, width, height)) {
        *width = DisplayWidth(display, screen);
        *height = DisplayHeight(display, screen);
    }
}

}  // namespace platform
