/*
 * Realises the window core's top-level windows on an X server through Xlib and the shape
 * extension, and answers the core's questions about the screen, the work area, the pointer and
 * which window lies under a point. Create opens the display, insists on the shape extension and a
 * non-blocking wake pipe, installs a logging error handler, and then Init interns atoms, watches
 * the root window and decides whether layered windows are possible. Each top-level is kept in
 * m_tops under its WindowId value, with its X window, GC, depth, rect, shape and mapped, shown and
 * iconic flags; every setter looks the id up first and does nothing for unknown ids. Tray icons
 * sit in m_tray, found by owner and icon id, and destroying a top-level removes its icons before
 * its window.
 */
#include "platform/window/window_backend_x11.h"
#include "platform/window/window_backend_x11_atoms.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

// X.h names a constant CursorShape; ours is an enum.
#undef CursorShape

#include "platform/draw/surface.h"
#include "platform/window/window_log.h"
#include "platform/x11/x_display.h"
#include "platform/x11/x_error_trap.h"

namespace platform {
namespace {

// The Motif hint that removes the window manager's decorations.
struct MotifHints {
    // The fields are written to _MOTIF_WM_HINTS as five format-32 items taken straight from this
    // struct, so their order is the property's order.
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};
// Marks the decorations field as valid; CreateTopLevel leaves decorations at 0, which asks the
// window manager for no title bar and no borders.
constexpr unsigned long kMotifHintsDecorations = 1ul << 1;

// Installed by Create for the whole connection in place of Xlib's default handler, which exits the
// program; this one only logs the error text, request code and resource, and returning 0 lets the
// program run on.
int LogXError(Display* display, XErrorEvent* event) {
    char text[160];
    XGetErrorText(display, event->error_code, text, sizeof(text));
    WindowLog("X error: %s (request %d, resource 0x%lx)", text, event->request_code,
              event->resourceid);
    return 0;
}

}  // namespace

// Returns nullptr on every failure, closing the display again if it was already open; an empty
// name passes nullptr, so Xlib falls back to the DISPLAY environment variable.
std::unique_ptr<WindowBackendX11> WindowBackendX11::Create(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) {
        WindowLog("cannot open the X display \"%s\"", displayName.c_str());
        return nullptr;
    }
    int shapeEvent = 0;
    int shapeError = 0;
    // Shapes are not optional here: SetShape and click-through windows both rely on the extension.
    if (!XShapeQueryExtension(display, &shapeEvent, &shapeError)) {
        WindowLog("the X server lacks the shape extension");
        XCloseDisplay(display);
        return nullptr;
    }
    int fds[2];
    // fds[0] is the read end and fds[1] the write end; O_NONBLOCK keeps a read of an empty pipe or
    // a write to a full one from stalling, and O_CLOEXEC keeps both ends out of child processes.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        WindowLog("cannot make the wake pipe");
        XCloseDisplay(display);
        return nullptr;
    }
    // Set only after every early return, but before Init, so that errors raised while initialising
    // are logged too.
    XSetErrorHandler(&LogXError);
    // The backend owns the display and both pipe ends from here on; its destructor closes all
    // three.
    std::unique_ptr<WindowBackendX11> backend(new WindowBackendX11(display, fds[0], fds[1]));
    backend->Init();
    return backend;
}

WindowBackendX11::WindowBackendX11(_XDisplay* display, int wakeRead, int wakeWrite)
    : m_display(display), m_wakeRead(wakeRead), m_wakeWrite(wakeWrite) {}

void WindowBackendX11::Init() {
    m_screen = DefaultScreen(m_display);
    m_root = RootWindow(m_display, m_screen);
    m_atoms = std::make_unique<Atoms>();
    Atoms& a = *m_atoms;
    // With only_if_exists False the server creates any atom it lacks, so every field below holds a
    // usable atom.
    auto atom = [this](const char* name) { return XInternAtom(m_display, name, False); };
    a.wmProtocols = atom("WM_PROTOCOLS");
    a.wmDeleteWindow = atom("WM_DELETE_WINDOW");
    a.netWmName = atom("_NET_WM_NAME");
    a.utf8String = atom("UTF8_STRING");
    a.netWmWindowType = atom("_NET_WM_WINDOW_TYPE");
    a.netWmWindowTypeNormal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    a.netWmWindowTypeDialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    a.netWmWindowTypePopupMenu = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    a.netWmState = atom("_NET_WM_STATE");
    a.netWmStateAbove = atom("_NET_WM_STATE_ABOVE");
    a.netWmStateSkipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    a.netWmStateHidden = atom("_NET_WM_STATE_HIDDEN");
    a.wmState = atom("WM_STATE");
    a.netWmWindowOpacity = atom("_NET_WM_WINDOW_OPACITY");
    a.netActiveWindow = atom("_NET_ACTIVE_WINDOW");
    a.netWorkarea = atom("_NET_WORKAREA");
    a.motifWmHints = atom("_MOTIF_WM_HINTS");
    a.trayOpcode = atom("_NET_SYSTEM_TRAY_OPCODE");
    // These two selection names carry the screen number, e.g. screen 0 gives "_NET_SYSTEM_TRAY_S0"
    // and "_NET_WM_CM_S0".
    a.traySelection = atom(("_NET_SYSTEM_TRAY_S" + std::to_string(m_screen)).c_str());
    a.xembedInfo = atom("_XEMBED_INFO");
    a.compositorSelection = atom(("_NET_WM_CM_S" + std::to_string(m_screen)).c_str());
    a.manager = atom("MANAGER");
    // The clipboard shares the connection; the destructor resets it before the display is closed.
    m_clipboard = std::make_unique<ClipboardX11>(m_display);
    // A tray that starts (or restarts) announces itself on the root window,
    // and the root's ConfigureNotify tells of each change of the screen's size.
    XSelectInput(m_display, m_root, StructureNotifyMask);
    int width = 0;
    int height = 0;
    RootWindowSizeOrOpening(m_display, m_screen, &width, &height);
    // The size recorded at start; ScreenRect falls back to it when no queued root size is found.
    m_screenRect = Rect::FromXywh(0, 0, width, height);

    // Translucent windows need both a 32-bit visual and a compositor that
    // blends them; either missing means no layered windows.
    XVisualInfo info;
    // A window whose visual differs from its parent's needs its own colormap, so one is made for
    // the 32-bit visual here and reused by every translucent window.
    if (XMatchVisualInfo(m_display, m_screen, 32, TrueColor, &info)) {
        m_argbVisual = info.visual;  // Visual*
        m_argbColormap = XCreateColormap(m_display, m_root, info.visual, AllocNone);
    }
    // The compositor is detected once, by whether anyone owns the _NET_WM_CM_Sn selection at this
    // moment.
    m_layered = m_argbVisual && XGetSelectionOwner(m_display, a.compositorSelection) != None;
    if (!m_layered) {
        WindowLog("no layered windows: %s", m_argbVisual ? "no compositing manager runs"
                                                         : "the X server has no 32-bit visual");
    }
}

// Server resources are freed before XCloseDisplay because each call needs the open connection; a
// tray icon may have no window yet, but its GC is always freed.
WindowBackendX11::~WindowBackendX11() {
    for (TrayIcon& icon : m_tray) {
        XFreeGC(m_display, icon.gc);
        if (icon.window) {
            XDestroyWindow(m_display, icon.window);
        }
    }
    for (auto& [value, top] : m_tops) {
        XFreeGC(m_display, top.gc);
        XDestroyWindow(m_display, top.window);
    }
    for (auto& [shape, cursor] : m_cursors) {
        XFreeCursor(m_display, cursor);
    }
    m_clipboard.reset();
    if (m_argbColormap) {
        XFreeColormap(m_display, m_argbColormap);
    }
    XCloseDisplay(m_display);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

// --- Lookups ---------------------------------------------------------------

WindowBackendX11::TopLevel* WindowBackendX11::FindTop(WindowId id) {
    // A map lookup by the id's value; a null result is how each setter skips unknown ids.
    auto it = m_tops.find(id.Value());
    return it == m_tops.end() ? nullptr : &it->second;
}

const WindowBackendX11::TopLevel* WindowBackendX11::FindTop(WindowId id) const {
    auto it = m_tops.find(id.Value());
    return it == m_tops.end() ? nullptr : &it->second;
}

// A linear scan over the top-levels, comparing X window ids; null when the window is not one of
// ours.
WindowBackendX11::TopLevel* WindowBackendX11::FindByWindow(XWindowId window) {
    for (auto& [value, top] : m_tops) {
        if (top.window == window) {
            return &top;
        }
    }
    return nullptr;
}

// Linear scan; an owner may hold several icons, told apart by iconId.
WindowBackendX11::TrayIcon* WindowBackendX11::FindTray(WindowId owner, uint32_t iconId) {
    for (TrayIcon& icon : m_tray) {
        if (icon.owner == owner && icon.iconId == iconId) {
            return &icon;
        }
    }
    return nullptr;
}

WindowBackendX11::TrayIcon* WindowBackendX11::FindTrayByWindow(XWindowId window) {
    for (TrayIcon& icon : m_tray) {
        if (icon.window == window) {
            return &icon;
        }
    }
    return nullptr;
}

// 0 for an unknown id, which is never a valid X window.
XWindowId WindowBackendX11::NativeWindow(WindowId id) const {
    const TopLevel* top = FindTop(id);
    return top ? top->window : 0;
}

XWindowId WindowBackendX11::TrayIconWindow(WindowId owner, uint32_t iconId) const {
    for (const TrayIcon& icon : m_tray) {
        if (icon.owner == owner && icon.iconId == iconId) {
            return icon.window;
        }
    }
    return 0;
}

// --- Top-levels ------------------------------------------------------------

bool WindowBackendX11::CreateTopLevel(const TopLevelSpec& spec) {
    const Atoms& a = *m_atoms;
    // X refuses windows of zero width or height, so each is at least 1; e.g. a 0x40 rect creates a
    // 1x40 window, while top.rect keeps the rect as given.
    int width = std::max(1, spec.rect.Width());
    int height = std::max(1, spec.rect.Height());
    XSetWindowAttributes attrs{};
    // The override-redirect attribute is always set, so the mask must carry it whichever value it
    // takes.
    unsigned long mask = CWEventMask | CWOverrideRedirect;
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask |
                       FocusChangeMask | PropertyChangeMask;
    // Menus, tips and drop shadows are the program's to place and stack: no
    // window manager frames, moves or focuses them.
    attrs.override_redirect = spec.popup || spec.clickThrough ? True : False;
    // The default depth and visual are inherited from the root; only a per-pixel-alpha window on a
    // layered display gets the 32-bit visual, and then it must also be given its colormap and a
    // border pixel or creation fails, while background 0 makes it start fully transparent.
    int depth = CopyFromParent;
    Visual* visual = CopyFromParent;
    if (spec.perPixelAlpha && m_layered) {
        depth = 32;
        visual = static_cast<Visual*>(m_argbVisual);
        attrs.colormap = m_argbColormap;
        attrs.border_pixel = 0;
        attrs.background_pixel = 0;
        mask |= CWColormap | CWBorderPixel | CWBackPixel;
    }
    // Errors from the creation are trapped rather than logged, so a refused window makes this
    // return false.
    XErrorTrap trap(m_display);
    Window window = XCreateWindow(m_display, m_root, spec.rect.left, spec.rect.top,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                  depth, InputOutput, visual, mask, &attrs);
    if (trap.LastErrorAndDisable() != 0 || window == None) {
        return false;
    }

    XClassHint classHint;
    // Both class hint strings point into className, which lives until the end of this function and
    // so outlasts XSetClassHint.
    std::string className = spec.className.empty() ? std::string("pemu") : spec.className;
    classHint.res_name = className.data();
    classHint.res_class = className.data();
    XSetClassHint(m_display, window, &classHint);
    // With WM_DELETE_WINDOW listed, the window manager's close button arrives as a client message
    // instead of ending the connection.
    Atom protocols[] = {a.wmDeleteWindow};
    XSetWMProtocols(m_display, window, protocols, 1);
    // The window manager keeps the window where the program put it.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | USSize;
    hints->x = spec.rect.left;
    hints->y = spec.rect.top;
    hints->width = width;
    hints->height = height;
    XSetWMNormalHints(m_display, window, hints);
    XFree(hints);
    if (!spec.framed) {
        MotifHints motif{kMotifHintsDecorations, 0, 0, 0, 0};
        XChangeProperty(m_display, window, a.motifWmHints, a.motifWmHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&motif), 5);
    }
    // Popups are popup menus, windows with an owner are dialogs, and the rest are normal windows.
    Atom type = spec.popup ? a.netWmWindowTypePopupMenu
                           : (spec.owner ? a.netWmWindowTypeDialog : a.netWmWindowTypeNormal);
    XChangeProperty(m_display, window, a.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // The state property is read when the window is first mapped: topmost windows ask to stay
    // above, and tool and owned windows keep out of the task bar.
    std::vector<Atom> states;
    if (spec.topmost) {
        states.push_back(a.netWmStateAbove);
    }
    if (spec.toolWindow || spec.owner) {
        states.push_back(a.netWmStateSkipTaskbar);
    }
    if (!states.empty()) {
        XChangeProperty(m_display, window, a.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()),
                        static_cast<int>(states.size()));
    }
    // A null or unknown owner finds nothing, so no transient hint is set.
    if (const TopLevel* owner = FindTop(spec.owner)) {
        XSetTransientForHint(m_display, window, owner->window);
    }
    if (spec.clickThrough) {
        // An empty input shape: the pointer falls through to what lies below.
        XShapeCombineRectangles(m_display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                                Unsorted);
    }
    TopLevel top;
    top.id = spec.id;
    top.window = window;
    top.gc = XCreateGC(m_display, window, 0, nullptr);
    // PutPixels needs the real depth: 32 for a translucent window, otherwise the screen's default
    // depth.
    top.depth = depth == CopyFromParent ? DefaultDepth(m_display, m_screen) : depth;
    top.rect = spec.rect;
    top.popup = spec.popup;
    top.clickThrough = spec.clickThrough;
    top.owner = spec.owner;
    // Stored before SetTitle, which finds the window through m_tops.
    m_tops[spec.id.Value()] = top;
    SetTitle(spec.id, spec.title);
    return true;
}

void WindowBackendX11::DestroyTopLevel(WindowId id) {
    auto it = m_tops.find(id.Value());
    if (it == m_tops.end()) {
        return;
    }
    // The owner's tray icons go first; their ids are gathered into a list before RemoveTrayIcon is
    // called for each.
    std::vector<uint32_t> icons;
    for (const TrayIcon& icon : m_tray) {
        if (icon.owner == id) {
            icons.push_back(icon.iconId);
        }
    }
    for (uint32_t iconId : icons) {
        RemoveTrayIcon(id, iconId);
    }
    XFreeGC(m_display, it->second.gc);
    XDestroyWindow(m_display, it->second.window);
    m_tops.erase(it);
    XFlush(m_display);
}

void WindowBackendX11::SetVisible(WindowId id, bool visible) {
    TopLevel* top = FindTop(id);
    if (!top) {
        return;
    }
    // A window that must lie below its owner is mapped without raising and then restacked; any
    // other shown window comes to the front.
    if (visible && LiesBelowOwner(*top)) {
        XMapWindow(m_display, top->window);
        StackBelowOwner(*top);
    } else if (visible) {
        XMapRaised(m_display, top->window);
    } else {
        // Withdrawn, also from the iconic state (where the window is already
        // unmapped and only the window manager's notice withdraws it).
        XWithdrawWindow(m_display, top->window, m_screen);
    }
    // The flags follow the request, not the server's answer; iconic is cleared because the window
    // is now either withdrawn or freshly mapped.
    top->mapped = visible;
    top->shown = visible;
    top->iconic = false;
    XFlush(m_display);
}

// Restacking against a sibling needs a true sibling of the window, so the walk climbs from the
// owner until its parent is the root; e.g. owner W reparented into frame F gives W, then F, and
// the window is stacked just below F. Errors are trapped, and a failing query gives up without
// restacking.
void WindowBackendX11::StackBelowOwner(const TopLevel& top) {
    const TopLevel* owner = FindTop(top.owner);
    if (!owner) {
        return;
    }
    // The owner's ancestor that is a child of the root: its frame, or itself.
    XErrorTrap trap(m_display);
    Window sibling = owner->window;
    for (;;) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, sibling, &root, &parent, &children, &count)) {
            return;
        }
        if (children) {
            XFree(children);
        }
        if (parent == root || parent == None) {
            break;
        }
        sibling = parent;
    }
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = Below;
    XConfigureWindow(m_display, top.window, CWSibling | CWStackMode, &changes);
    trap.LastErrorAndDisable();
}

void WindowBackendX11::SetGeometry(WindowId id, const Rect& rect) {
    TopLevel* top = FindTop(id);
    if (!top) {
        return;
    }
    // The rect is stored unclamped; only the size sent to the server is raised to at least 1.
    top->rect = rect;
    XMoveResizeWindow(m_display, top->window, rect.left, rect.top,
                      static_cast<unsigned>(std::max(1, rect.Width())),
                      static_cast<unsigned>(std::max(1, rect.Height())));
    if (LiesBelowOwner(*top) && top->mapped) {
        StackBelowOwner(*top);  // it follows the owner, which may have been raised
    }
    XFlush(m_display);
}

void WindowBackendX11::SetTitle(WindowId id, const std::string& title) {
    TopLevel* top = FindTop(id);
    if (!top) {
        return;
    }
    // Both the older WM_NAME and the UTF-8 _NET_WM_NAME are set, the latter as 8-bit items counted
    // in bytes.
    XStoreName(m_display, top->window, title.c_str());
    XChangeProperty(m_display, top->window, m_atoms->netWmName, m_atoms->utf8String, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
}

// _NET_WM_STATE: a mapped window asks the window manager by a client
// message; an unmapped one carries the property for when it is mapped.
void WindowBackendX11::SetNetState(const TopLevel& top, unsigned long atom, bool on) {
    // data.l[2] stays 0, so only one state changes; the message is sent in every case, and an
    // unmapped window that turns a state on also appends the atom to its property.
    const Atoms& a = *m_atoms;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = top.window;
    e.xclient.message_type = a.netWmState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    e.xclient.data.l[1] = static_cast<long>(atom);
    e.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    if (!top.mapped) {
        if (on) {
            Atom value = atom;
            XChangeProperty(m_display, top.window, a.netWmState, XA_ATOM, 32, PropModeAppend,
                            reinterpret_cast<unsigned char*>(&value), 1);
        }
    }
    XFlush(m_display);
}

void WindowBackendX11::SetTopmost(WindowId id, bool topmost) {
    if (const TopLevel* top = FindTop(id)) {
        // Turning topmost on also raises the window at once instead of waiting for the window
        // manager.
        SetNetState(*top, m_atoms->netWmStateAbove, topmost);
        if (topmost) {
            XRaiseWindow(m_display, top->window);
        }
    }
}

void WindowBackendX11::SetShape(WindowId id, const std::optional<Region>& shape) {
    TopLevel* top = FindTop(id);
    if (!top) {
        return;
    }
    // Kept for TopLevelAt, which tests points against it in window coordinates.
    top->shape = shape;
    if (!shape) {
        // Setting the bounding mask to None removes the shape, so the whole rectangle shows again.
        XShapeCombineMask(m_display, top->window, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<Rect> rects = shape->ToRects();
        std::vector<XRectangle> xrects;
        xrects.reserve(rects.size());
        for (const Rect& r : rects) {
            // Rectangles are narrowed to the X protocol's short and unsigned short fields.
            xrects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                        static_cast<unsigned short>(r.Width()),
                                        static_cast<unsigned short>(r.Height())});
        }
        XShapeCombineRectangles(m_display, top->window, ShapeBounding, 0, 0, xrects.data(),
                                static_cast<int>(xrects.size()), ShapeSet, YXBanded);
    }
    XFlush(m_display);
}

void WindowBackendX11::SetOpacity(WindowId id, uint8_t opacity) {
    TopLevel* top = FindTop(id);
    if (!top) {
        return;
    }
    // Fully opaque is the property's absence, not its largest value.
    if (opacity == 255) {
        XDeleteProperty(m_display, top->window, m_atoms->netWmWindowOpacity);
    } else {
        // The compositor reads a 32-bit fraction of fully opaque.
        unsigned long value = static_cast<unsigned long>(opacity) * 0x01010101ul;
        // Multiplying by 0x01010101 repeats the byte in each of the four bytes, spreading 0..255
        // over the full 32-bit range; e.g. 128 gives 0x80808080, about half opaque.
        XChangeProperty(m_display, top->window, m_atoms->netWmWindowOpacity, XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    }
    XFlush(m_display);
}

void WindowBackendX11::Raise(WindowId id) {
    TopLevel* top = FindTop(id);
    if (!top) {
        return;
    }
    // Every window is raised; only a mapped one that is neither popup nor click-through also asks
    // to become active.
    XRaiseWindow(m_display, top->window);
    if (!top->popup && !top->clickThrough && top->mapped) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = top->window;
        e.xclient.message_type = m_atoms->netActiveWindow;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;  // from a normal application
        e.xclient.data.l[1] = CurrentTime;
        // The activation request goes to the root with source 1 and CurrentTime as its timestamp.
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        // Without a window manager nobody answers the message above; a
        // viewable window may take the focus itself.
        XErrorTrap trap(m_display);
        XWindowAttributes attrs;
        // Focus is set only on a viewable window, since X refuses focus to any other; errors are
        // trapped either way.
        if (XGetWindowAttributes(m_display, top->window, &attrs) && attrs.map_state == IsViewable) {
            XSetInputFocus(m_display, top->window, RevertToParent, CurrentTime);
        }
        trap.LastErrorAndDisable();
    }
    XFlush(m_display);
}

void WindowBackendX11::Minimize(WindowId id) {
    if (TopLevel* top = FindTop(id)) {
        // Set before asking, so a later minimise notice from the window manager brings nothing
        // new.
        top->iconic = true;  // asked here: the window manager's answer is no news
        XIconifyWindow(m_display, top->window, m_screen);
        XFlush(m_display);
    }
}

// The surface's premultiplied 0xAARRGGBB words, in host byte order, are
// what a 24- or 32-bit TrueColor ZPixmap holds. The XImage header lives on
// the stack and borrows the rows, so a blit neither allocates nor asks the
// server anything.
bool WindowBackendX11::PutPixels(XWindowId window, _XGC* gc, int depth, const uint32_t* pixels,
                                 int width, int height, int strideBytes, const Rect& area) {
    // The image header is built by hand and borrows the surface's rows; pixels is only read by
    // XPutImage despite the const_cast.
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(pixels));
    constexpr uint32_t kProbe = 1;
    // The first byte of the integer 1 is 1 only on a little-endian host, which then sends its
    // words least significant byte first.
    image.byte_order = *reinterpret_cast<const unsigned char*>(&kProbe) == 1 ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = depth;
    // The surface's stride is used as is, so padded rows are copied correctly.
    image.bytes_per_line = strideBytes;
    image.bits_per_pixel = 32;
    // The masks match the 0x00RRGGBB part of each word; a 24-bit window ignores the top byte,
    // while a 32-bit one keeps it as alpha.
    image.red_mask = 0x00FF0000ul;
    image.green_mask = 0x0000FF00ul;
    image.blue_mask = 0x000000FFul;
    // XInitImage fills in the image's function pointers and fails when the fields disagree;
    // nothing is sent then.
    if (!XInitImage(&image)) {
        return false;
    }
    // Source and destination share coordinates because the surface is in client coordinates: area
    // (10,20) 50x30 copies those pixels to (10,20) of the window.
    XPutImage(m_display, window, gc, &image, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()));
    XFlush(m_display);
    return true;
}

void WindowBackendX11::Present(WindowId id, const Surface& surface, const Rect& area) {
    TopLevel* top = FindTop(id);
    if (!top) {
        return;
    }
    // Clipped to the surface; e.g. a 100x80 surface and area (90,70)-(120,100) send only
    // (90,70)-(100,80), and an empty result sends nothing.
    Rect r = area.Intersect(surface.Bounds());
    if (!r.IsEmpty()) {
        PutPixels(top->window, top->gc, top->depth, surface.ConstPixels(), surface.Width(),
                  surface.Height(), surface.Stride(), r);
    }
}

void WindowBackendX11::SetCursor(WindowId id, CursorShape shape) {
    TopLevel* top = FindTop(id);
    if (!top) {
        return;
    }
    // One font cursor is made per shape on first use, kept in m_cursors and freed by the
    // destructor; shapes the switch does not name get the left pointer.
    auto it = m_cursors.find(shape);
    if (it == m_cursors.end()) {
        unsigned int glyph = XC_left_ptr;
        switch (shape) {
            case CursorShape::kArrow:
                glyph = XC_left_ptr;
                break;
            case CursorShape::kHand:
                glyph = XC_hand2;
                break;
            case CursorShape::kWait:
                glyph = XC_watch;
                break;
            case CursorShape::kIBeam:
                glyph = XC_xterm;
                break;
            case CursorShape::kSizeNS:
                glyph = XC_sb_v_double_arrow;
                break;
        }
        it = m_cursors.emplace(shape, XCreateFontCursor(m_display, glyph)).first;
    }
    XDefineCursor(m_display, top->window, it->second);
    XFlush(m_display);
}

void WindowBackendX11::GrabPointer(WindowId id) {
    TopLevel* top = FindTop(id);
    // An unmapped window cannot hold a grab, so the call is skipped and m_grabbed stays as it was.
    if (!top || !top->mapped) {
        return;
    }
    int result = XGrabPointer(m_display, top->window, False,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    // Only a successful grab is recorded, so UngrabPointer releases only what was actually taken.
    m_grabbed = result == GrabSuccess;
    // An open menu holds the keyboard too, although it never takes the focus.
    if (top->popup) {
        // The keyboard grab is tracked apart from the pointer grab; either may succeed alone.
        m_keyboardGrabbed = XGrabKeyboard(m_display, top->window, False, GrabModeAsync,
                                          GrabModeAsync, CurrentTime) == GrabSuccess;
    }
    XFlush(m_display);
}

void WindowBackendX11::UngrabPointer() {
    if (m_keyboardGrabbed) {
        XUngrabKeyboard(m_display, CurrentTime);
        m_keyboardGrabbed = false;
    }
    if (m_grabbed) {
        XUngrabPointer(m_display, CurrentTime);
        m_grabbed = false;
    }
    XFlush(m_display);
}

void WindowBackendX11::Bell() {
    // Percent 0 rings at the bell's base volume.
    XBell(m_display, 0);
    XFlush(m_display);
}

void WindowBackendX11::SetClipboardText(const std::string& text) {
    // The last event's time stamps the ownership claim, since selection rules want a real server
    // time rather than CurrentTime.
    m_clipboard->SetText(text, m_lastEventTime);
}

std::optional<std::string> WindowBackendX11::ClipboardText() {
    return m_clipboard->Text(m_lastEventTime);
}

Rect WindowBackendX11::ScreenRect() const {
    // The root's size as the server's events tell it: the screen grows and
    // shrinks with the extended screen's monitor. Those not yet dispatched
    // count too, so that a size which another connection set and waited for
    // is seen at once; the server is not asked (windows are placed by this
    // many times a second).
    int width = 0;
    int height = 0;
    if (QueuedRootWindowSize(m_display, m_screen, &width, &height)) {
        return Rect::FromXywh(0, 0, width, height);
    }
    // No queued size change: the stored size stands.
    return m_screenRect;
}

Rect WindowBackendX11::WorkArea() const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Rect area = ScreenRect();
    // Only the first four values are read: x, y, width and height of the first desktop's work
    // area; Xlib hands format-32 data back as longs.
    if (XGetWindowProperty(m_display, m_root, m_atoms->netWorkarea, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count >= 4) {
            const long* v = reinterpret_cast<const long*>(data);
            Rect r = Rect::FromXywh(static_cast<int>(v[0]), static_cast<int>(v[1]),
                                    static_cast<int>(v[2]), static_cast<int>(v[3]));
            if (!r.IsEmpty()) {
                // Clipped to the screen; e.g. a 1920x1080 screen with area 0,32,1920,1048 gives
                // rows 32 to 1080. A missing, malformed or empty property leaves the whole screen.
                area = r.Intersect(area);
            }
        }
        XFree(data);
    }
    return area;
}

Point WindowBackendX11::PointerPosition() const {
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    // Coordinates are taken relative to the root, so rootX and rootY are screen coordinates.
    XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return {rootX, rootY};
}

WindowId WindowBackendX11::TopLevelAt(Point screen) const {
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count)) {
        return {};
    }
    // Root's children come bottom to top; a window manager may have put our
    // window into a frame, so a child matches when it is, or holds, ours.
    WindowId found;
    // i counts down from count-1 to 0, top-most first, and the loop ends as soon as a window is
    // found.
    for (unsigned int i = count; i-- > 0 && !found;) {
        for (const auto& [value, top] : m_tops) {
            // Only the program's own rect is tested, not the window's geometry on the server.
            if (!top.mapped || top.clickThrough || !top.rect.Contains(screen.x, screen.y)) {
                continue;
            }
            // The shape is in window coordinates: screen (110,60) on a window at (100,50) tests
            // (10,10).
            if (top.shape &&
                !top.shape->Contains(screen.x - top.rect.left, screen.y - top.rect.top)) {
                continue;
            }
            Window w = top.window;
            bool match = w == children[i];
            // Each step of this climb asks the server for the parent, until the root's child is
            // reached or it matches children[i].
            while (!match) {
                Window r = None;
                Window p = None;
                Window* kids = nullptr;
                unsigned int n = 0;
                if (!XQueryTree(m_display, w, &r, &p, &kids, &n)) {
                    break;
                }
                if (kids) {
                    XFree(kids);
                }
                if (p == m_root || p == None) {
                    break;
                }
                w = p;
                match = w == children[i];
            }
            if (match) {
                found = top.id;
                break;
            }
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

}  // namespace platform
