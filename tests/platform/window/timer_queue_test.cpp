// The timer queue's passes: which timers fire together, and when the thread
// wakes for them.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/window/timer_queue.h"

namespace platform {
namespace {

struct Timer {
    uint32_t id;
    uint32_t intervalMs;
    uint64_t setAtMs;
};

struct Ticked {
    std::map<uint32_t, std::vector<uint64_t>> fired;  // by timer id
    std::vector<uint64_t> wakes;                      // the times of the passes
};

// Sets the timers at their times and runs the queue as the loop does: a
// pass takes every timer it gives at one time, then the loop sleeps until
// the next due time.
Ticked RunUntil(const std::vector<Timer>& timers, uint64_t endMs) {
    const WindowId window = WindowId::FromParts(1, 1);
    TimerQueue queue;
    Ticked run;
    size_t nextSet = 0;
    uint64_t now = 0;
    while (now <= endMs) {
        while (nextSet < timers.size() && timers[nextSet].setAtMs <= now) {
            queue.Set(window, timers[nextSet].id, timers[nextSet].intervalMs, now);
            ++nextSet;
        }
        bool woke = false;
        while (std::optional<TimerQueue::Fired> fired = queue.TakeDue(now)) {
            run.fired[fired->timerId].push_back(now);
            woke = true;
        }
        if (woke) {
            run.wakes.push_back(now);
        }
        uint64_t next = queue.NextDue().value_or(endMs + 1);
        if (nextSet < timers.size()) {
            next = std::min(next, timers[nextSet].setAtMs);
        }
        now = next;
    }
    return run;
}

std::vector<uint64_t> Ticks(std::vector<uint64_t> first, uint64_t from, uint64_t step,
                            uint64_t endMs) {
    for (uint64_t t = from; t <= endMs; t += step) {
        first.push_back(t);
    }
    return first;
}

TEST(TimerQueueTest, TimersCloseTogetherShareTheirTicksAfterTheirFirst) {
    constexpr uint64_t kEnd = 2000;
    struct Case {
        const char* what;
        std::vector<Timer> timers;
        std::map<uint32_t, std::vector<uint64_t>> fired;
    } cases[] = {
        {"related rates set apart: each first tick on time, then with the fastest",
         {{1, 100, 0}, {2, 200, 30}, {3, 500, 40}},
         {{1, Ticks({}, 100, 100, kEnd)},
          {2, Ticks({230}, 400, 200, kEnd)},
          {3, Ticks({540}, 1000, 500, kEnd)}}},
        {"the faster one, due within its slack after the other's tick, joins it",
         {{1, 100, 0}, {2, 200, 70}},
         {{1, Ticks({100, 200}, 270, 100, kEnd)}, {2, Ticks({}, 270, 200, kEnd)}}},
        {"a long interval within kMaxSlackMs of a tick: joins",
         {{1, 100, 0}, {2, 1000, 40}},
         {{1, Ticks({}, 100, 100, kEnd)}, {2, {1040, 2000}}}},
        {"beyond kMaxSlackMs either way, within half the interval: each keeps its ticks",
         {{1, 500, 0}, {2, 500, 200}},
         {{1, Ticks({}, 500, 500, kEnd)}, {2, Ticks({}, 700, 500, kEnd)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ticked run = RunUntil(c.timers, kEnd);
        EXPECT_EQ(run.fired, c.fired);
    }
}

// The search page's timers wake the thread once per tick of the fastest.
TEST(TimerQueueTest, RelatedRatesWakeTheThreadOncePerTickOfTheFastest) {
    Ticked run = RunUntil({{249, 100, 0}, {252, 200, 30}, {170, 500, 40}, {171, 500, 45}}, 2000);
    // The 20 ticks of the fastest, and the first ticks of the others (230, 540, 545).
    EXPECT_EQ(run.wakes.size(), 23u);
}

// A time-out is never early, even beside a timer that ticks within its slack.
TEST(TimerQueueTest, AFirstTickIsNeverEarly) {
    const WindowId window = WindowId::FromParts(1, 1);
    TimerQueue queue;
    queue.Set(window, 1, 100, 0);
    queue.Set(window, 2, 200, 130);  // due at 330, within 30 ms of the tick at 300
    ASSERT_TRUE(queue.TakeDue(100));
    EXPECT_FALSE(queue.TakeDue(100));
    ASSERT_TRUE(queue.TakeDue(200));
    EXPECT_FALSE(queue.TakeDue(200));
    std::optional<TimerQueue::Fired> tick = queue.TakeDue(300);
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->timerId, 1u);
    EXPECT_FALSE(queue.TakeDue(300));
    // Set again, it is a first tick again.
    std::optional<TimerQueue::Fired> timeout = queue.TakeDue(330);
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->timerId, 2u);
    queue.Set(window, 2, 200, 340);  // due at 540, within 40 ms of the tick at 500
    ASSERT_TRUE(queue.TakeDue(400));
    ASSERT_TRUE(queue.TakeDue(500));
    EXPECT_FALSE(queue.TakeDue(500));
    EXPECT_EQ(queue.NextDue(), 540u);
}

}  // namespace
}  // namespace platform
