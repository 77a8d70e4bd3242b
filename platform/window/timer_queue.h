// The window timers of the user-interface thread, on the layer's clock.
//
// A timer belongs to a window and has an id of the program's choice; setting
// it again replaces its interval. A timer that falls behind fires once, not
// once per missed interval, and its next time counts from when it fired.
// Timers due at the same time fire in the order they were set.
//
// Timers that fall close together fire together, so that the thread wakes
// once for them: once a timer fired, every timer that ticked before and is
// due within its slack (half its interval, at most kMaxSlackMs) fires in the
// same pass, a little early, and counts on from then, so it is early once
// and then due with the other. Timers of related rates (100, 200 and 500 ms)
// so share their ticks after their first one. The first tick of a timer
// always comes a whole interval after it was set: a timer killed at its
// first tick (a time-out) is never early.
// THREADING: user-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window/window_id.h"

namespace platform {

class TimerQueue {
public:
    // The most a timer fires before its time to join another.
    static constexpr uint32_t kMaxSlackMs = 50;

    struct Fired {
        WindowId window;
        uint32_t timerId = 0;
    };

    // Arms (or re-arms) a timer to fire `intervalMs` after `nowMs`, and then
    // every `intervalMs`. An interval of 0 is taken as 1 ms.
    void Set(WindowId window, uint32_t timerId, uint32_t intervalMs, uint64_t nowMs);
    // False when no such timer runs.
    bool Kill(WindowId window, uint32_t timerId);
    void RemoveWindow(WindowId window);
    bool IsSet(WindowId window, uint32_t timerId) const;

    // The first timer due at `nowMs`, already rescheduled. Once one fired,
    // the next calls also give the timers due within their slack of that
    // time; nullopt when none is left, which ends the pass.
    std::optional<Fired> TakeDue(uint64_t nowMs);
    // When the next timer is due; nullopt when no timer runs.
    std::optional<uint64_t> NextDue() const;

private:
    struct Entry {
        WindowId window;
        uint32_t timerId = 0;
        uint32_t intervalMs = 1;
        uint64_t dueMs = 0;
        uint64_t order = 0;   // breaks ties between equal due times
        bool ticked = false;  // fired since it was set
    };
    // The first timer due at `atMs`, or with `early` the first that ticked
    // before and is due within its slack of it.
    Entry* FirstDue(uint64_t atMs, bool early);

    std::vector<Entry> m_entries;
    uint64_t m_nextOrder = 0;
    // When the last timer that was due fired, while its pass runs.
    std::optional<uint64_t> m_passMs;
};

}  // namespace platform
