// KeepAwake: keeps the PC from going to sleep and the screen from blanking
// while it is held.
//
// The sleep: a logind inhibitor for "idle:sleep", held by systemd-inhibit,
// which keeps it while its child (a sleep without end) runs; Release stops
// it, and with it the child. The screen: the X screen saver suspended
// (XScreenSaverSuspend) on a display connection of this object's own, which
// Release gives back and closes.
//
// Where a part cannot be held (no logind: systemd does not run; no display
// or no screen-saver extension) it is skipped, said once per object through
// the notice, and the other part is held all the same.
//
// Ownership: the object owns the inhibitor's process and the display
// connection; the destructor releases both.
// THREADING: one owner thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct _XDisplay;

namespace platform {

class ChildProcess;

class KeepAwake {
public:
    struct Options {
        std::string display;  // empty: DISPLAY
        // The program that holds the logind inhibitor while its child runs.
        std::string inhibitProgram = "/usr/bin/systemd-inhibit";
        // A path that exists where systemd, and with it logind, runs.
        std::string logindMarker = "/run/systemd/system";
        // Where the notices go; null: stderr.
        std::function<void(const std::string&)> notice;
    };

    KeepAwake();
    explicit KeepAwake(Options options);
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // Holds what can be held; nothing more while held.
    void Hold();
    // Gives both back; nothing while not held.
    void Release();

    bool Held() const { return m_held; }
    // The inhibitor's process runs.
    bool SleepInhibited() const { return m_inhibitor != nullptr; }
    bool ScreenSaverSuspended() const { return m_display != nullptr; }

private:
    void HoldSleep();
    void HoldScreen();
    void Notice(const std::string& text);

    Options m_options;
    bool m_held = false;
    bool m_sleepNoticeGiven = false;
    bool m_screenNoticeGiven = false;
    std::unique_ptr<ChildProcess> m_inhibitor;
    _XDisplay* m_display = nullptr;
};

}  // namespace platform
