// A user-activity source for tests: the test sets what the next poll sees,
// and may make the source tell of input through a descriptor of its own.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/idle/user_activity.h"

namespace platform {

class FakeUserActivity final : public UserActivity {
public:
    bool CursorPosition(int& x, int& y) override {
        ++cursorQueries;
        x = cursorX.load();
        y = cursorY.load();
        return cursorKnown.load();
    }
    bool AnyKeyDown() override {
        ++keyQueries;
        return keyDown.load();
    }
    int64_t InputIdleMs() override {
        ++idleQueries;
        return inputIdleMs.load();
    }
    int InputFd() override { return inputFd; }
    bool TakeInputNotices() override {
        if (inputFd >= 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(inputFd, &count, sizeof count);
        }
        return inputNotice.exchange(false);
    }
    // Makes InputFd readable, telling of input when `input` (inputFd must be
    // a non-blocking eventfd set by the test).
    void Notify(bool input) {
        inputNotice = inputNotice || input;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(inputFd, &one, sizeof one);
    }

    std::atomic<int> cursorX{0};
    std::atomic<int> cursorY{0};
    std::atomic<bool> cursorKnown{true};
    std::atomic<bool> keyDown{false};
    std::atomic<int64_t> inputIdleMs{-1};
    std::atomic<int> cursorQueries{0};
    std::atomic<int> keyQueries{0};
    std::atomic<int> idleQueries{0};  // one per pass
    int inputFd = -1;                 // -1: the source cannot tell of input
    std::atomic<bool> inputNotice{false};
};

}  // namespace platform
