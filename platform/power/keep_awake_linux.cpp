#include <unistd.h>

#include <cstdio>

#include "platform/child_process.h"
#include "platform/power/keep_awake.h"

// Xlib last: its macros clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

KeepAwake::KeepAwake() : KeepAwake(Options{}) {}

KeepAwake::KeepAwake(Options options) : m_options(std::move(options)) {}

KeepAwake::~KeepAwake() {
    Release();
}

void KeepAwake::Notice(const std::string& text) {
    if (m_options.notice) {
        m_options.notice(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void KeepAwake::Hold() {
    if (m_held) {
        return;
    }
    m_held = true;
    HoldSleep();
    HoldScreen();
}

void KeepAwake::HoldSleep() {
    const bool logind = ::access(m_options.logindMarker.c_str(), F_OK) == 0;
    const bool program = ::access(m_options.inhibitProgram.c_str(), X_OK) == 0;
    if (!logind || !program) {
        if (!m_sleepNoticeGiven) {
            m_sleepNoticeGiven = true;
            Notice(logind ? "systemd-inhibit is not installed: the PC may go to sleep while it "
                            "projects"
                          : "logind does not run: the PC may go to sleep while it projects");
        }
        return;
    }
    int error = 0;
    m_inhibitor = ChildProcess::Start(
        m_options.inhibitProgram,
        {"--what=idle:sleep", "--who=Pemu", "--why=The screen is projected to a receiver",
         "--mode=block", "sleep", "infinity"},
        &error);
    if (!m_inhibitor && !m_sleepNoticeGiven) {
        m_sleepNoticeGiven = true;
        Notice("the sleep inhibitor could not be started (error " + std::to_string(error) + ")");
    }
}

void KeepAwake::HoldScreen() {
    const char* name = m_options.display.empty() ? nullptr : m_options.display.c_str();
    Display* display = XOpenDisplay(name);
    int event = 0, error = 0;
    if (!display || !XScreenSaverQueryExtension(display, &event, &error)) {
        if (display) {
            XCloseDisplay(display);
        }
        if (!m_screenNoticeGiven) {
            m_screenNoticeGiven = true;
            Notice(
                "the X screen saver cannot be suspended: the screen may blank while it "
                "projects");
        }
        return;
    }
    XScreenSaverSuspend(display, True);
    XFlush(display);
    m_display = display;
}

void KeepAwake::Release() {
    if (!m_held) {
        return;
    }
    m_held = false;
    if (m_inhibitor) {
        int status = 0;
        if (m_inhibitor->HasExited(&status) && !m_sleepNoticeGiven) {
            m_sleepNoticeGiven = true;
            Notice("the sleep inhibitor ended early (status " + std::to_string(status) +
                   "): the PC may have gone to sleep while it projected");
        }
        m_inhibitor->Terminate(1000);
        m_inhibitor.reset();
    }
    if (m_display) {
        XScreenSaverSuspend(m_display, False);
        XCloseDisplay(m_display);  // flushes
        m_display = nullptr;
    }
}

}  // namespace platform
