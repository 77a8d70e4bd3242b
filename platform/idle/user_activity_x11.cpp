// The X11 user-activity source: XQueryPointer for the pointer, XQueryKeymap
// for held keys, and the screen-saver extension's idle counter, which the
// server resets on input from every device, touch screens included. Input
// after a quiet spell is told by an alarm of the synchronisation
// extension on the server's IDLETIME counter (the same idle time): it fires
// when that counter falls back from above kQuietMs.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>

#include <cstring>

#include "platform/idle/user_activity.h"

namespace platform {

namespace {

class UserActivityX11 final : public UserActivity {
public:
    explicit UserActivityX11(Display* display)
        : m_display(display), m_root(DefaultRootWindow(display)) {
        int eventBase = 0, errorBase = 0;
        if (XScreenSaverQueryExtension(m_display, &eventBase, &errorBase)) {
            m_info = XScreenSaverAllocInfo();
        }
        CreateInputAlarm();
    }
    ~UserActivityX11() override {
        if (m_alarm != None) {
            XSyncDestroyAlarm(m_display, m_alarm);
        }
        if (m_info) {
            XFree(m_info);
        }
        XCloseDisplay(m_display);
    }
    UserActivityX11(const UserActivityX11&) = delete;
    UserActivityX11& operator=(const UserActivityX11&) = delete;

    bool CursorPosition(int& x, int& y) override {
        Window root = 0, child = 0;
        int winX = 0, winY = 0;
        unsigned int mask = 0;
        return XQueryPointer(m_display, m_root, &root, &child, &x, &y, &winX, &winY, &mask) == True;
    }

    bool AnyKeyDown() override {
        char keys[32] = {};
        XQueryKeymap(m_display, keys);
        for (char byte : keys) {
            if (byte != 0) {
                return true;
            }
        }
        return false;
    }

    int64_t InputIdleMs() override {
        if (!m_info || !XScreenSaverQueryInfo(m_display, m_root, m_info)) {
            return -1;
        }
        return static_cast<int64_t>(m_info->idle);
    }

    int InputFd() override { return m_alarm != None ? ConnectionNumber(m_display) : -1; }

    bool TakeInputNotices() override {
        bool input = false;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            input = input || event.type == m_syncEventBase + XSyncAlarmNotify;
        }
        return input;
    }

private:
    void CreateInputAlarm() {
        int major = 0, minor = 0, errorBase = 0;
        if (!XSyncQueryExtension(m_display, &m_syncEventBase, &errorBase) ||
            !XSyncInitialize(m_display, &major, &minor)) {
            return;
        }
        int count = 0;
        XSyncSystemCounter* counters = XSyncListSystemCounters(m_display, &count);
        XSyncCounter idle = None;
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(counters[i].name, "IDLETIME") == 0) {
                idle = counters[i].counter;
            }
        }
        if (counters) {
            XSyncFreeSystemCounterList(counters);
        }
        if (idle == None) {
            return;
        }
        XSyncAlarmAttributes a{};
        a.trigger.counter = idle;
        a.trigger.value_type = XSyncAbsolute;
        a.trigger.test_type = XSyncNegativeTransition;  // from above the value to it or below
        XSyncIntToValue(&a.trigger.wait_value, static_cast<int>(kQuietMs));
        XSyncIntToValue(&a.delta, 0);
        a.events = True;
        m_alarm = XSyncCreateAlarm(m_display,
                                   XSyncCACounter | XSyncCAValueType | XSyncCATestType |
                                       XSyncCAValue | XSyncCADelta | XSyncCAEvents,
                                   &a);
        XFlush(m_display);
    }

    Display* m_display;
    Window m_root;
    XScreenSaverInfo* m_info = nullptr;
    int m_syncEventBase = 0;
    XSyncAlarm m_alarm = None;
};

}  // namespace

std::unique_ptr<UserActivity> CreateX11UserActivity(const std::string& display) {
    Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!d) {
        return nullptr;
    }
    return std::make_unique<UserActivityX11>(d);
}

}  // namespace platform
