// Catches the X protocol errors of a short stretch of code instead of letting
// Xlib's default handler end the process.
//
// Xlib keeps one error handler for the whole process, so one trap is armed
// at a time: the constructor waits for any other trap to be released. Create
// it on the stack around the calls to check, then ask LastErrorAndDisable().
// A trap syncs with the server only when requests are still unanswered on
// its connection (at arming: so that their errors are not blamed on this
// stretch; at the end: so that the stretch's own errors have come back). A
// stretch that ends in a round trip (a reply, or an XSync of its own) costs
// no extra one; on a quiet connection arming costs none either.
#pragma once

#include <mutex>

struct _XDisplay;

namespace platform {

class XErrorTrap {
public:
    // Syncs `display` when requests are unanswered (so that earlier errors
    // are not blamed on this stretch) and installs the trap. `display` must
    // outlive the trap.
    explicit XErrorTrap(_XDisplay* display);
    // Restores the previous handler (syncing first when still armed).
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Syncs with the server when requests are unanswered, restores the
    // previous handler and returns the first error code caught (0 = none).
    // Later calls return the same code.
    int LastErrorAndDisable();

private:
    std::unique_lock<std::mutex> m_hold;
    _XDisplay* m_display;
    bool m_enabled = true;
    int m_lastError = 0;
};

}  // namespace platform
