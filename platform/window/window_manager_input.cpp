// WindowManager: input routing, capture, focus, the clipboard, tray icons
// and deferred deletion.
#include "platform/window/window_manager.h"

#include <algorithm>

#include "platform/draw/surface.h"
#include "platform/window/window_log.h"
#include "platform/window/window_placement.h"

namespace platform {

// --- Input -----------------------------------------------------------------

void WindowManager::PostAll(const std::vector<Message>& messages) {
    // Messages are queued in the order given and delivered later by the loop, not now.
    for (const Message& m : messages) {
        m_queue.Push(m);
    }
}

// Called when a raw event is taken from m_rawInput, not when it arrives, so capture and activation
// changes made by handlers of earlier events already apply to it.
void WindowManager::RouteInput(const BackendEvent& event) {
    uint64_t now = Now();
    std::vector<Message> out;
    if (event.kind == BackendEventKind::kKeyDown || event.kind == BackendEventKind::kKeyUp ||
        event.kind == BackendEventKind::kChar) {
        // Keyboard events are routed relative to the active top-level.
        m_input.OnKey(event, m_active, now, out);
    } else {
        if (event.kind == BackendEventKind::kButtonDown) {
            const WindowNode* t = m_tree.Find(event.topLevel);
            // A press activates its top-level if that one is visible, enabled, not a popup and not
            // already active.
            if (t && !t->popup && t->visible && t->enabled && m_active != event.topLevel) {
                SetActive(event.topLevel);
            }
            // A press on a window that a modal dialog blocks only brings
            // that dialog up (the press itself reaches nobody).
            if (t && !t->enabled) {
                if (const WindowId modal = BlockingModal(event.topLevel)) {
                    Raise(modal);
                }
            }
        }
        // The router may have changed the window under the pointer, so the cursor is recomputed
        // afterwards.
        m_input.OnPointer(event, now, out);
        UpdateCursor();
    }
    // Routed messages are dispatched at once, in the order the router produced them.
    for (const Message& m : out) {
        Dispatch(m);
    }
}

WindowId WindowManager::BlockingModal(WindowId topLevel) const {
    // The innermost running modal dialog owned by `topLevel`, followed down
    // while that one is blocked by a modal dialog of its own.
    WindowId blocked = topLevel;
    WindowId found;
    // Follows at most 16 nested levels. For example, if main window M owns modal dialog A and A
    // owns modal dialog B, the first pass finds A, the second finds B, the third finds nothing,
    // and B is returned.
    for (int depth = 0; depth < 16; ++depth) {
        WindowId next;
        for (WindowId id : m_tree.TopLevels()) {
            const WindowNode* n = m_tree.Find(id);
            if (n && n->modal && n->visible && m_tree.TopLevelOf(n->owner) == blocked) {
                next = id;  // the newest wins
            }
        }
        if (!next) {
            break;
        }
        found = blocked = next;
    }
    return found;
}

void WindowManager::OnBackendEvent(const BackendEvent& event) {
    uint64_t now = Now();
    std::vector<Message> out;
    switch (event.kind) {
        case BackendEventKind::kMouseMove:
        case BackendEventKind::kButtonDown:
        case BackendEventKind::kButtonUp:
        case BackendEventKind::kWheel:
        case BackendEventKind::kPointerLeft:
        case BackendEventKind::kKeyDown:
        case BackendEventKind::kKeyUp:
        case BackendEventKind::kChar:
            // Input only waits here, to be routed when the loop takes it.
            m_rawInput.push_back(event);
            break;
        case BackendEventKind::kCloseRequest:
            if (m_tree.Find(event.topLevel)) {
                Message m = Message::Close();
                m.target = event.topLevel;
                m.timeMs = now;
                // Backend events become posted messages, so handlers run later from the loop and
                // not inside the backend's callback.
                out.push_back(m);
            }
            break;
        case BackendEventKind::kExpose:
            // Exposed areas merge into the top-level's dirty rectangle like any other
            // invalidation.
            Invalidate(event.topLevel, event.rect);
            break;
        case BackendEventKind::kMoved:
            if (WindowNode* t = m_tree.Find(event.topLevel); t && !t->child) {
                // A move reported by the display updates the rectangle and sends kMove only when
                // the rectangle actually changed; nothing is invalidated.
                if (t->rect != event.rect) {
                    t->rect = event.rect;
                    Message m;
                    m.kind = MessageKind::kMove;
                    m.target = t->id;
                    m.rect = event.rect;
                    m.timeMs = now;
                    out.push_back(m);
                }
            }
            break;
        case BackendEventKind::kActivated:
            // A popup that holds the keyboard (an open menu) gets the display's
            // focus, but never the activation: its owner stays the active window.
            if (const WindowNode* t = m_tree.Find(event.topLevel);
                t && !t->popup && !t->clickThrough) {
                SetActive(event.topLevel);
            }
            break;
        case BackendEventKind::kDeactivated:
            // Only a deactivation of the window currently active clears the activation.
            if (m_active == event.topLevel) {
                SetActive({});
            }
            break;
        case BackendEventKind::kMinimized:
            // The window manager minimised a shown window: as the program's
            // own Minimize, told as a request from outside (code 1).
            if (WindowNode* t = m_tree.Find(event.topLevel);
                t && !t->child && t->visible && !t->minimized) {
                t->minimized = true;
                if (m_active == t->id) {
                    SetActive({});
                }
                Message m;
                m.kind = MessageKind::kMinimize;
                m.code = 1;
                m.target = t->id;
                m.timeMs = now;
                out.push_back(m);
            }
            break;
        case BackendEventKind::kRestored:
            // Back from the window manager's minimise: shown again.
            if (WindowNode* t = m_tree.Find(event.topLevel);
                t && !t->child && t->visible && t->minimized) {
                t->minimized = false;
                // The restored window is repainted in full.
                Invalidate(t->id);
                Message m;
                m.kind = MessageKind::kShow;
                m.code = 1;
                m.target = t->id;
                m.timeMs = now;
                out.push_back(m);
            }
            break;
        case BackendEventKind::kTray:
            if (m_tree.Find(event.topLevel)) {
                Message m;
                m.kind = MessageKind::kTray;
                m.target = event.topLevel;
                // The tray action goes in code, the icon id in param and the pointer's screen
                // position in point.
                m.code = static_cast<uint32_t>(event.trayAction);
                m.param = event.trayIconId;
                m.point = event.screen;
                m.timeMs = now;
                out.push_back(m);
            }
            break;
        case BackendEventKind::kScreenChanged:
            KeepTopLevelsOnScreen(event.rect);
            break;
    }
    PostAll(out);
}

// A screen that shrank (a monitor gone) may leave windows partly or wholly
// outside it, their title bars and close buttons out of reach: each shown
// one the user places (not menus, tips or shadows, which follow their
// owners) moves in as far as it must. Hidden windows are placed again when
// they are shown.
void WindowManager::KeepTopLevelsOnScreen(const Rect& screen) {
    // An empty screen rectangle is ignored, so windows are not all pushed to one corner.
    if (screen.IsEmpty()) {
        return;
    }
    for (WindowId id : m_tree.TopLevels()) {
        const WindowNode* n = m_tree.Find(id);
        if (!n || !n->visible || n->popup || n->clickThrough || n->messageOnly) {
            continue;
        }
        // The frame allowance is added to a framed window's rectangle, so its title bar counts
        // when checking the screen.
        const Rect outer = WithFrame(n->rect, n->framed ? kFrameAllowance : FrameMargins{});
        const Rect kept = KeptOnScreen(outer, screen);
        if (kept != outer) {
            WindowLog("top-level \"%s\" moved onto the screen of %dx%d", n->title.c_str(),
                      screen.Width(), screen.Height());
            // A framed window's frame goes where it is asked to go.
            Move(id, Rect::FromXywh(kept.left, kept.top, n->rect.Width(), n->rect.Height()));
        }
    }
}

bool WindowManager::SetCapture(WindowId id) {
    if (!CheckUi("SetCapture") || !m_tree.Find(id)) {
        return false;
    }
    WindowId old = m_input.Capture();
    if (old == id) {
        return true;
    }
    // The new holder is set before the old one hears kCaptureLost, so its handler already sees the
    // new state. The pointer grab goes to the new holder's top-level.
    m_input.SetCapture(id);
    m_backend->GrabPointer(m_tree.TopLevelOf(id));
    if (m_tree.Find(old)) {
        Message lost;
        lost.kind = MessageKind::kCaptureLost;
        Send(old, lost);
    }
    return true;
}

void WindowManager::ReleaseCapture() {
    if (!CheckUi("ReleaseCapture")) {
        return;
    }
    WindowId old = m_input.Capture();
    // With no capture held, nothing is ungrabbed and no message is sent.
    if (!old) {
        return;
    }
    m_input.SetCapture({});
    m_backend->UngrabPointer();
    if (m_tree.Find(old)) {
        Message lost;
        lost.kind = MessageKind::kCaptureLost;
        Send(old, lost);
    }
}

WindowId WindowManager::Capture() const {
    return IsUiThread() ? m_input.Capture() : WindowId{};
}

bool WindowManager::TrackMouse(WindowId id, bool hover, bool leave, uint32_t hoverMs) {
    if (!CheckUi("TrackMouse") || !m_tree.Find(id)) {
        return false;
    }
    std::vector<Message> out;
    // Messages that the router produces right away are queued, not dispatched.
    m_input.Track(id, hover, leave, hoverMs, Now(), out);
    PostAll(out);
    return true;
}

bool WindowManager::SetFocus(WindowId id) {
    if (!CheckUi("SetFocus")) {
        return false;
    }
    // A null id is accepted and clears the focus.
    if (id && !m_tree.Find(id)) {
        return false;
    }
    WindowId old = m_input.Focus();
    if (old == id) {
        return true;
    }
    m_input.SetFocus(id);
    if (m_tree.Find(old)) {
        Message out;
        out.kind = MessageKind::kFocusOut;
        Send(old, out);
    }
    // The kFocusOut handler may have moved the focus again; kFocusIn goes out only if this window
    // still holds it.
    if (m_tree.Find(id) && m_input.Focus() == id) {
        Message in;
        in.kind = MessageKind::kFocusIn;
        Send(id, in);
    }
    return true;
}

WindowId WindowManager::Focus() const {
    // A focus left on a dead window is reported as null.
    return IsUiThread() && m_tree.Find(m_input.Focus()) ? m_input.Focus() : WindowId{};
}

bool WindowManager::FocusNext(WindowId topLevel, bool backward) {
    if (!CheckUi("FocusNext")) {
        return false;
    }
    std::vector<WindowId> stops = m_tree.TabStops(topLevel);
    if (stops.empty()) {
        return false;
    }
    auto it = std::find(stops.begin(), stops.end(), m_input.Focus());
    size_t n = stops.size();
    size_t next = 0;
    if (it == stops.end()) {
        // With no current stop, forward starts at the first stop and backward at the last.
        next = backward ? n - 1 : 0;
    } else {
        size_t at = static_cast<size_t>(it - stops.begin());
        // The order wraps around: with 4 stops, backward from index 0 gives 3 and forward from 3
        // gives 0.
        next = backward ? (at + n - 1) % n : (at + 1) % n;
    }
    return SetFocus(stops[next]);
}

WindowId WindowManager::WindowAt(Point screen) const {
    if (!IsUiThread()) {
        return {};
    }
    WindowId top = m_backend->TopLevelAt(screen);
    const WindowNode* t = m_tree.Find(top);
    if (!t) {
        return {};
    }
    // The top-level's rectangle is in screen coordinates, so at (100,50) the screen point (130,70)
    // is tested as (30,20) in its client area.
    return m_tree.HitTest(top, {screen.x - t->rect.left, screen.y - t->rect.top});
}

// --- Clipboard, tray and deferred deletion ----------------------------------

bool WindowManager::SetClipboardText(const std::string& text) {
    if (!CheckUi("SetClipboardText")) {
        return false;
    }
    m_backend->SetClipboardText(text);
    return true;
}

std::optional<std::string> WindowManager::ClipboardText() {
    if (!CheckUi("ClipboardText")) {
        return std::nullopt;
    }
    return m_backend->ClipboardText();
}

bool WindowManager::AddTrayIcon(WindowId owner, uint32_t iconId, const Surface* icon,
                                const std::string& tip) {
    if (!CheckUi("AddTrayIcon") || !m_tree.Find(owner)) {
        return false;
    }
    // Tray icons belong to the owner's top-level, so any window inside it may be passed.
    return m_backend->AddTrayIcon(m_tree.TopLevelOf(owner), iconId, icon, tip);
}

bool WindowManager::ModifyTrayIcon(WindowId owner, uint32_t iconId, const Surface* icon,
                                   const std::string& tip) {
    if (!CheckUi("ModifyTrayIcon") || !m_tree.Find(owner)) {
        return false;
    }
    return m_backend->ModifyTrayIcon(m_tree.TopLevelOf(owner), iconId, icon, tip);
}

bool WindowManager::RemoveTrayIcon(WindowId owner, uint32_t iconId) {
    if (!CheckUi("RemoveTrayIcon") || !m_tree.Find(owner)) {
        return false;
    }
    return m_backend->RemoveTrayIcon(m_tree.TopLevelOf(owner), iconId);
}

void WindowManager::DeleteSoon(std::function<void()> deleter) {
    if (!CheckUi("DeleteSoon") || !deleter) {
        return;
    }
    m_deferred.push_back(std::move(deleter));
    // Inside a dispatch, the deleter waits for the flush that follows the last dispatch.
    if (m_dispatchDepth == 0) {
        FlushDeferred();
    }
}

void WindowManager::ForgetHandler(const WindowHandler* handler) {
    if (!IsUiThread()) {
        return;
    }
    // Both lists are scanned, so a handler destroyed during FlushDeferred is also removed from the
    // nodes not yet reached in the current pass.
    for (auto* nodes : {&m_graveyard, &m_releasing}) {
        for (auto& node : *nodes) {
            if (node && node->handler == handler) {
                node->handler = nullptr;
            }
        }
    }
}

void WindowManager::FlushDeferred() {
    // This guard stops a nested flush. A Destroy or DeleteSoon made by a release handler or
    // deleter adds to the lists instead, and the outer while loop picks that work up.
    if (m_flushing) {
        return;
    }
    m_flushing = true;
    while (!m_graveyard.empty() || !m_deferred.empty()) {
        // m_releasing is empty at this point, so after the swap any node removed by a handler
        // lands in a fresh graveyard for the next pass.
        m_releasing.swap(m_graveyard);
        // By index: a handler released here may forget itself in the nodes
        // still waiting.
        for (size_t i = 0; i < m_releasing.size(); ++i) {
            WindowNode* node = m_releasing[i].get();
            if (node->handler) {
                Message release;
                release.kind = MessageKind::kFinalRelease;
                release.target = node->id;
                release.timeMs = Now();
                // The handler is called directly, not through Dispatch, so observers see nothing
                // and the dispatch depth is unchanged.
                node->handler->OnMessage(node->id, release);
            }
        }
        // The nodes are freed only after every handler in this batch has had its kFinalRelease.
        m_releasing.clear();
        std::vector<std::function<void()>> deferred;
        // Swapped out so that deleters added while these run wait for the next pass.
        deferred.swap(m_deferred);
        for (auto& d : deferred) {
            d();
        }
    }
    m_flushing = false;
}

}  // namespace platform
