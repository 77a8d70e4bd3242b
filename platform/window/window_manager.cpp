/*
 * Implements the window side of WindowManager: creating and destroying windows, their geometry,
 * visibility, activation, cursor and paint bookkeeping. Every changing call passes through
 * CheckUi, so it only acts on the thread that built the manager. State lives in the WindowTree
 * nodes plus a few manager fields: the active top-level, the cursor last shown and one dirty
 * rectangle per top-level. Only top-levels are mirrored to the backend; child windows exist only
 * in the tree and repaint through their top-level's dirty area. Send dispatches synchronously, so
 * after each Send a node is looked up again, since a handler may have destroyed it. Removed nodes
 * wait in m_graveyard until FlushDeferred releases them.
 */
#include "platform/window/window_manager.h"

#include <algorithm>
#include <atomic>

#include "platform/draw/surface.h"
#include "platform/window/window_log.h"

namespace platform {
namespace {

// Holds the single installed manager. Create claims it by compare-exchange from null, and the
// destructor clears it only while it still points at itself, so a second manager can neither
// replace nor uninstall the first.
std::atomic<WindowManager*> g_current{nullptr};

// This is the function handed to SetMessagePump. It forwards each pump request to whichever
// manager is installed, and it does nothing once none is.
void RunInstalledPump(PumpKind kind) {
    if (WindowManager* wm = g_current.load(std::memory_order_acquire)) {
        wm->PumpPending(kind);
    }
}

}  // namespace

std::unique_ptr<WindowManager> WindowManager::Create(std::unique_ptr<WindowBackend> backend,
                                                     Clock* clock) {
    if (!backend) {
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. If the exchange below fails,
    // this object is destroyed on return, and its own destructor's compare-exchange then fails,
    // leaving the installed manager's pump hook untouched.
    std::unique_ptr<WindowManager> wm(new WindowManager(std::move(backend), clock));
    WindowManager* expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, wm.get())) {
        WindowLog("a window manager exists already");
        return nullptr;
    }
    // The pump is registered for the creating thread, the same thread recorded in m_uiThread.
    SetMessagePump(&RunInstalledPump, wm->m_uiThread);
    return wm;
}

// Before this handler goes away, nodes still waiting for kFinalRelease drop their pointer to it,
// so FlushDeferred never calls into it.
WindowHandler::~WindowHandler() {
    if (WindowManager* wm = WindowManager::Current()) {
        wm->ForgetHandler(this);
    }
}

WindowManager* WindowManager::Current() {
    return g_current.load(std::memory_order_acquire);
}

WindowManager::WindowManager(std::unique_ptr<WindowBackend> backend, Clock* clock)
    : m_backend(std::move(backend)),
      m_clock(clock ? clock : &CurrentClock()),
      m_uiThread(std::this_thread::get_id()),
      m_queue([backend = m_backend.get()] { backend->Wake(); }),
      m_input(m_tree) {
    // Backend events arrive through the private BackendSink base; the destructor detaches the sink
    // again.
    m_backend->SetSink(this);
}

WindowManager::~WindowManager() {
    WindowManager* self = this;
    // Only the installed manager removes the pump hook, so a manager rejected by Create cannot
    // unhook the live one.
    if (g_current.compare_exchange_strong(self, nullptr)) {
        SetMessagePump(nullptr, {});
    }
    // Each Destroy also removes the top-levels owned by that window, so later ids in this list may
    // already be dead; Destroy returns false for those.
    for (WindowId id : m_tree.TopLevels()) {
        Destroy(id);
    }
    // Releases every node and deleter still pending, including those kept back by destruction
    // inside a dispatch, before the sink is cleared.
    FlushDeferred();
    m_backend->SetSink(nullptr);
}

// Every changing call goes through this gate. Off the user-interface thread it logs the caller's
// name and returns false, and the caller then returns its own failure value.
bool WindowManager::CheckUi(const char* what) const {
    if (IsUiThread()) {
        return true;
    }
    WindowLog("%s called off the user-interface thread; ignored", what);
    return false;
}

// --- Windows ---------------------------------------------------------------

WindowId WindowManager::Create(const WindowOptions& options) {
    if (!CheckUi("Create")) {
        return {};
    }
    // A null id here means the tree refused the window, for example because of a dead parent or a
    // full table.
    WindowId id = m_tree.Add(options);
    if (!id) {
        return {};
    }
    WindowNode* node = m_tree.Find(id);
    // Only top-levels that are not message-only get a backend window; children and message-only
    // windows live only in the tree.
    if (!node->child && !node->messageOnly) {
        TopLevelSpec spec{id,
                          node->owner,
                          node->rect,
                          node->className,
                          node->title,
                          node->topmost,
                          node->popup,
                          node->toolWindow,
                          node->clickThrough,
                          node->perPixelAlpha,
                          node->framed};
        if (!m_backend->CreateTopLevel(spec)) {
            WindowLog("the display refused top-level \"%s\"", node->title.c_str());
            // The node is taken out again so that a refused top-level leaves no live id behind.
            m_tree.Remove(id);
            return {};
        }
    }
    Message created;
    created.kind = MessageKind::kCreate;
    created.target = id;
    created.rect = node->rect;
    // The kCreate handler runs before this call returns and may destroy the window, which is why
    // the id is checked again below instead of reusing node.
    Send(id, created);
    if (options.visible && m_tree.Find(id)) {
        Show(id, true);
    }
    // The result is null when a kCreate or kShow handler destroyed the window.
    return m_tree.Find(id) ? id : WindowId{};
}

bool WindowManager::Destroy(WindowId id) {
    if (!CheckUi("Destroy")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    // The destroying flag makes a Destroy of the same window from inside its kDestroy handler
    // return false instead of recursing.
    if (!node || node->destroying) {
        return false;
    }
    // Owned top-levels go first, as their owner's end would leave them orphaned.
    for (WindowId top : m_tree.TopLevels()) {
        const WindowNode* t = m_tree.Find(top);
        if (t && t->owner == id) {
            Destroy(top);
        }
    }
    DestroyTree(id);
    // Inside a dispatch, the removed nodes stay in m_graveyard, and their release waits until no
    // dispatch is running.
    if (m_dispatchDepth == 0) {
        FlushDeferred();
    }
    return true;
}

void WindowManager::DestroyTree(WindowId id) {
    WindowNode* node = m_tree.Find(id);
    if (!node) {
        return;
    }
    // The flag is set before kDestroy goes out, so a Destroy issued by the handler on this id is
    // ignored.
    node->destroying = true;
    Message destroy;
    destroy.kind = MessageKind::kDestroy;
    destroy.target = id;
    // Each parent receives kDestroy before the recursion below reaches its children.
    Dispatch(destroy);
    // Looked up again because the dispatch ran handler code.
    node = m_tree.Find(id);
    if (!node) {
        return;
    }
    node->observers.clear();  // kDestroy was their last message
    // The list is copied because destroying the children may change the node's own list.
    std::vector<WindowId> children = node->children;
    for (WindowId child : children) {
        DestroyTree(child);
    }
    if (m_input.Capture() == id) {
        m_backend->UngrabPointer();
    }
    // Drops every reference to the dead id: input routing, timers, queued messages and pending
    // paint.
    m_input.Forget(id);
    m_timers.RemoveWindow(id);
    m_queue.Forget(id);
    m_dirty.erase(id);
    if (m_active == id) {
        m_active = {};
    }
    if (m_cursorTop == id) {
        m_cursorTop = {};
        // Resetting the shown cursor makes the next UpdateCursor tell the backend again, even if
        // the shape is the same.
        m_shownCursor.reset();
    }
    if (!node->child) {
        if (!node->messageOnly) {
            m_backend->DestroyTopLevel(id);
        }
    } else if (node->visible) {
        WindowId top = m_tree.TopLevelOf(id);
        Point o = m_tree.OriginInTopLevel(id);
        Invalidate(top, Rect::FromXywh(o.x, o.y, node->rect.Width(), node->rect.Height()));
    }
    // Remove hands back ownership of the node, which waits here for its kFinalRelease.
    m_graveyard.push_back(m_tree.Remove(id));
}

bool WindowManager::Show(WindowId id, bool visible) {
    if (!CheckUi("Show")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node) {
        return false;
    }
    if (node->messageOnly) {
        return false;  // never on screen
    }
    // Nothing happens when the window is already in the requested state, except that showing a
    // minimised window still restores it.
    if (node->visible == visible && !(visible && node->minimized)) {
        return true;
    }
    if (!node->child) {
        // Any Show call on a top-level clears the minimised state, whether it shows or hides.
        node->minimized = false;
        m_backend->SetVisible(id, visible);
    }
    // A hidden child still needs its old area repainted.
    if (node->child && !visible) {
        Invalidate(id);
    }
    node->visible = visible;
    if (visible) {
        Invalidate(id);
    }
    // Popups (menus, tooltips) and click-through windows (shadows) show
    // without taking the activation.
    if (!node->child && visible && !node->popup && !node->clickThrough) {
        SetActive(id);
    }
    if (!node->child && !visible && m_active == id) {
        // Hiding the active top-level leaves no window active.
        SetActive({});
    }
    Message show;
    show.kind = MessageKind::kShow;
    show.target = id;
    // kShow carries code 1 for shown and 0 for hidden.
    show.code = visible ? 1 : 0;
    Send(id, show);
    return true;
}

bool WindowManager::IsVisible(WindowId id) const {
    return IsUiThread() && m_tree.IsShown(id);
}

bool WindowManager::Enable(WindowId id, bool enabled) {
    if (!CheckUi("Enable")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node) {
        return false;
    }
    node->enabled = enabled;
    if (!enabled) {
        // A disabled window keeps neither the capture nor the focus.
        if (m_input.Capture() &&
            (m_input.Capture() == id || m_tree.TopLevelOf(m_input.Capture()) == id)) {
            ReleaseCapture();
        }
    }
    return true;
}

bool WindowManager::IsEnabled(WindowId id) const {
    return IsUiThread() && m_tree.IsEnabledDeep(id);
}

bool WindowManager::Move(WindowId id, const Rect& rect) {
    if (!CheckUi("Move")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node) {
        return false;
    }
    // An unchanged rectangle sends no kMove.
    if (node->rect == rect) {
        return true;
    }
    // The old area is marked before the rectangle changes, so the old and new places merge into
    // one dirty rectangle.
    if (node->child && node->visible) {
        Invalidate(id);  // the old place
    }
    node->rect = rect;
    if (!node->child) {
        // Only top-levels move a backend window; children are drawn by their top-level.
        m_backend->SetGeometry(id, rect);
    }
    if (node->visible) {
        Invalidate(id);
    }
    Message move;
    move.kind = MessageKind::kMove;
    move.target = id;
    move.rect = rect;
    Send(id, move);
    return true;
}

std::optional<Rect> WindowManager::GetRect(WindowId id) const {
    // Reads made off the user-interface thread answer as they would for a dead id, without
    // logging.
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    return node ? std::optional<Rect>(node->rect) : std::nullopt;
}

std::optional<Rect> WindowManager::ScreenRect(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    if (!node) {
        return std::nullopt;
    }
    // The size stays the window's own; only the origin is converted to screen coordinates.
    Point o = m_tree.ScreenOrigin(id);
    return Rect::FromXywh(o.x, o.y, node->rect.Width(), node->rect.Height());
}

std::optional<Point> WindowManager::ClientToScreen(WindowId id, Point client) const {
    if (!IsUiThread() || !m_tree.Find(id)) {
        return std::nullopt;
    }
    Point o = m_tree.ScreenOrigin(id);
    // With a screen origin of (100,50), the client point (5,7) becomes (105,57); ScreenToClient
    // below is the inverse.
    return Point{client.x + o.x, client.y + o.y};
}

std::optional<Point> WindowManager::ScreenToClient(WindowId id, Point screen) const {
    if (!IsUiThread() || !m_tree.Find(id)) {
        return std::nullopt;
    }
    Point o = m_tree.ScreenOrigin(id);
    return Point{screen.x - o.x, screen.y - o.y};
}

bool WindowManager::SetTitle(WindowId id, std::string_view title) {
    if (!CheckUi("SetTitle")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node) {
        return false;
    }
    node->title = std::string(title);
    if (!node->child) {
        m_backend->SetTitle(id, node->title);
    }
    return true;
}

std::string WindowManager::Title(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    return node ? node->title : std::string();
}

std::string WindowManager::ClassName(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    return node ? node->className : std::string();
}

uint32_t WindowManager::ControlId(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    return node ? node->controlId : 0;
}

WindowId WindowManager::Parent(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    return node ? node->parent : WindowId{};
}

WindowId WindowManager::Owner(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    // An owner that has since died yields a null id.
    return node && m_tree.IsAlive(node->owner) ? node->owner : WindowId{};
}

std::vector<WindowId> WindowManager::Children(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    return node ? node->children : std::vector<WindowId>{};
}

WindowId WindowManager::FindChild(WindowId parent, uint32_t controlId) const {
    for (WindowId c : Children(parent)) {
        if (m_tree.Find(c)->controlId == controlId) {
            return c;
        }
    }
    return {};
}

bool WindowManager::SetRegion(WindowId id, std::optional<Region> region) {
    if (!CheckUi("SetRegion")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node) {
        return false;
    }
    node->region = std::move(region);
    if (!node->child) {
        // Only a top-level's screen shape changes; for every window the region still takes effect
        // in the tree, and the area is repainted.
        m_backend->SetShape(id, node->region);
    }
    Invalidate(id);
    return true;
}

std::optional<Region> WindowManager::GetRegion(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    return node ? node->region : std::nullopt;
}

bool WindowManager::SetOpacity(WindowId id, uint8_t opacity) {
    if (!CheckUi("SetOpacity")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    // Opacity applies only to top-levels, so child ids are refused.
    if (!node || node->child) {
        return false;
    }
    node->opacity = opacity;
    m_backend->SetOpacity(id, opacity);
    return true;
}

bool WindowManager::SetTopmost(WindowId id, bool topmost) {
    if (!CheckUi("SetTopmost")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node || node->child) {
        return false;
    }
    node->topmost = topmost;
    m_backend->SetTopmost(id, topmost);
    return true;
}

bool WindowManager::Raise(WindowId id) {
    if (!CheckUi("Raise")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node || node->child || node->messageOnly) {
        return false;
    }
    m_backend->Raise(id);
    // The window is raised in every case, but activation only follows for a visible window that is
    // neither a popup nor click-through.
    if (node->visible && !node->popup && !node->clickThrough) {
        SetActive(id);
    }
    return true;
}

bool WindowManager::Minimize(WindowId id) {
    if (!CheckUi("Minimize")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node || node->child) {
        return false;
    }
    // A repeated call sends no second kMinimize.
    if (node->minimized) {
        return true;
    }
    node->minimized = true;
    m_backend->Minimize(id);
    if (m_active == id) {
        SetActive({});
    }
    Message minimized;
    minimized.kind = MessageKind::kMinimize;
    // The message code stays at its default here, while a minimise reported by the display uses
    // code 1.
    Send(id, minimized);
    return true;
}

bool WindowManager::IsMinimized(WindowId id) const {
    const WindowNode* node = IsUiThread() ? m_tree.Find(id) : nullptr;
    return node && node->minimized;
}

void WindowManager::SetActive(WindowId top) {
    if (m_active == top) {
        return;
    }
    WindowId old = m_active;
    // m_active changes before either message, so both handlers already see the new active window.
    // The old window gets code 0 first and the new one code 1 after; a dead or null id gets no
    // message.
    m_active = top;
    Message m;
    m.kind = MessageKind::kActivate;
    if (m_tree.Find(old)) {
        m.target = old;
        m.code = 0;
        Send(old, m);
    }
    if (m_tree.Find(top)) {
        m.target = top;
        m.code = 1;
        Send(top, m);
    }
}

bool WindowManager::SetCursor(WindowId id, CursorShape shape) {
    if (!CheckUi("SetCursor")) {
        return false;
    }
    WindowNode* node = m_tree.Find(id);
    if (!node) {
        return false;
    }
    node->cursor = shape;
    UpdateCursor();
    return true;
}

void WindowManager::SetOverrideCursor(std::optional<CursorShape> shape) {
    if (!CheckUi("SetOverrideCursor")) {
        return;
    }
    m_overrideCursor = shape;
    UpdateCursor();
}

// The cursor of the window under the pointer (or of the capturing window),
// unless an override is in force; told to the backend only on change.
void WindowManager::UpdateCursor() {
    // A live capture holder wins over the window under the pointer.
    WindowId window = m_tree.Find(m_input.Capture()) ? m_input.Capture() : m_input.UnderPointer();
    const WindowNode* node = m_tree.Find(window);
    // With no window found, the cursor shown stays as it is.
    if (!node) {
        return;
    }
    CursorShape shape = m_overrideCursor ? *m_overrideCursor : node->cursor;
    WindowId top = m_tree.TopLevelOf(window);
    // The backend is told only when the top-level or the shape changes.
    if (m_cursorTop == top && m_shownCursor == shape) {
        return;
    }
    m_cursorTop = top;
    m_shownCursor = shape;
    m_backend->SetCursor(top, shape);
}

// --- Painting --------------------------------------------------------------

bool WindowManager::Invalidate(WindowId id, std::optional<Rect> area) {
    if (!CheckUi("Invalidate")) {
        return false;
    }
    const WindowNode* node = m_tree.Find(id);
    if (!node) {
        return false;
    }
    WindowId top = m_tree.TopLevelOf(id);
    const WindowNode* t = m_tree.Find(top);
    // A null area means the whole window. For a child at (10,30) in a 200x100 top-level, the area
    // {0,0,300,300} becomes {10,30,310,330}, which is clipped to {10,30,200,100}.
    Rect local = area ? *area : Rect{0, 0, node->rect.Width(), node->rect.Height()};
    Point o = m_tree.OriginInTopLevel(id);
    Rect r = local.Offset(o.x, o.y).Intersect({0, 0, t->rect.Width(), t->rect.Height()});
    // An area wholly outside the top-level adds nothing but still counts as success.
    if (r.IsEmpty()) {
        return true;
    }
    auto it = m_dirty.find(top);
    if (it == m_dirty.end()) {
        m_dirty.emplace(top, r);
    } else {
        Rect& d = it->second;
        // The merge takes the bounding box of both, so {0,0,10,10} and {50,50,60,60} give
        // {0,0,60,60}, and the gap between them is repainted too.
        d = {std::min(d.left, r.left), std::min(d.top, r.top), std::max(d.right, r.right),
             std::max(d.bottom, r.bottom)};
    }
    return true;
}

bool WindowManager::Present(WindowId id, const Surface& surface, const Rect& area) {
    if (!CheckUi("Present")) {
        return false;
    }
    WindowId top = m_tree.TopLevelOf(id);
    const WindowNode* t = m_tree.Find(top);
    if (!t) {
        return false;
    }
    // The area is clipped to both the top-level's client area and the surface. An empty result
    // skips the backend but still returns true.
    Rect r = area.Intersect({0, 0, t->rect.Width(), t->rect.Height()}).Intersect(surface.Bounds());
    if (!r.IsEmpty()) {
        m_backend->Present(top, surface, r);
    }
    return true;
}

}  // namespace platform
