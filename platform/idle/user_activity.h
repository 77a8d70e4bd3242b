// Local user activity as the display server sees it: where the pointer is,
// whether a key is held down, and how long ago the last input of any device
// (mouse, keyboard, touch screen) arrived.
//
// The idle monitor asks it about every 100 ms while the PC is in use. A
// source that can also tell it when input comes after a quiet spell
// (InputFd) lets the monitor sleep meanwhile. It keeps no history. Use from
// one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class UserActivity {
public:
    virtual ~UserActivity() = default;
    // The pointer's position on the screen; false when it cannot be read.
    virtual bool CursorPosition(int& x, int& y) = 0;
    // True while any key is held down.
    virtual bool AnyKeyDown() = 0;
    // Milliseconds since the last input event of any device; -1 when the
    // server cannot tell.
    virtual int64_t InputIdleMs() = 0;

    // A descriptor that becomes readable when input of any device may have
    // come after at least kQuietMs without any; -1 when the source cannot
    // tell (its user then polls). Only for waiting: read nothing from it.
    virtual int InputFd() { return -1; }
    // Takes what made InputFd readable; true when that was input after a
    // quiet spell.
    virtual bool TakeInputNotices() { return false; }

    static constexpr int64_t kQuietMs = 100;
};

// The X11 source on `display` (empty: the DISPLAY variable); nullptr when no
// X server can be reached.
std::unique_ptr<UserActivity> CreateX11UserActivity(const std::string& display = {});

}  // namespace platform
