// One connection to an X server, and the dispatch of its events to the
// handlers registered per event type.
//
// The capture code keeps one XDisplay per capture object: the screen
// capturer (damage, screen size) and the cursor monitor register their
// handlers here, and the capture thread pumps the events. Use from one
// thread at a time; the object that owns it decides which.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// Xlib's own types, declared here so that users of this header don't get
// Xlib's macros (None, Status, Bool...) unless they ask for them.
struct _XDisplay;
union _XEvent;

namespace platform {

// An X resource id (window, pixmap, damage...).
using XId = unsigned long;

class XDisplay {
public:
    class EventHandler {
    public:
        virtual ~EventHandler() = default;
        // Called for each event of a type the handler registered for.
        virtual void HandleXEvent(const _XEvent& event) = 0;
    };

    // Opens `name` (empty: the DISPLAY variable); nullptr when it can't.
    static std::unique_ptr<XDisplay> Open(const std::string& name);

    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    _XDisplay* display() const { return m_display; }
    // The socket of the connection, to wait on with poll().
    int ConnectionFd() const;

    // `handler` gets every event of `type` until removed; it must stay alive
    // until then. Several handlers per type are called in the order added.
    void AddEventHandler(int type, EventHandler* handler);
    void RemoveEventHandler(int type, EventHandler* handler);

    // Reads and dispatches every event already received or waiting on the socket.
    void ProcessPendingEvents();

private:
    explicit XDisplay(_XDisplay* display) : m_display(display) {}

    _XDisplay* m_display;
    std::map<int, std::vector<EventHandler*>> m_handlers;
};

// The size of screen `screen`'s root window now, asked of the server:
// DisplayWidth and DisplayHeight keep the size the screen had when the
// connection opened, and resize-and-rotate grows and shrinks it. False when
// the server does not answer.
bool RootWindowSize(_XDisplay* display, int screen, int* width, int* height);
// RootWindowSize, or the size the screen had when the connection opened when
// the server does not answer.
void RootWindowSizeOrOpening(_XDisplay* display, int screen, int* width, int* height);

// The size of screen `screen`'s root window by the last ConfigureNotify of
// that root which this connection has received and not yet dispatched: what
// the socket holds is read first, without waiting and without asking the
// server anything, and the events stay queued for the dispatch. False when
// none is queued. A connection that selected StructureNotify on the root
// keeps the size of the last one it dispatched (RootWindowSize once at the
// start) and asks this for the newer ones, which a resize another connection
// made and waited for has already sent.
bool QueuedRootWindowSize(_XDisplay* display, int screen, int* width, int* height);

}  // namespace platform
