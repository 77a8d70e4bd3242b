// LoginAttemptLimiter on a clock of the test's own: wrong codes close a
// connection, refuse an address, and, from many addresses together, refuse
// every address until the oldest of them is old enough.
#include "vrxclientsdk/VRXClient/senderserver/LoginAttemptLimiter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Clock = LoginAttemptLimiter::Clock;
using std::chrono::milliseconds;

constexpr int kAddressLimit = LoginAttemptLimiter::kAddressLimit;
constexpr int kServerLimit = LoginAttemptLimiter::kServerLimit;

// Wrong codes from `addresses` addresses taking turns, `stepMs` apart from
// `start`, each on a connection of its own; the time after the last.
Clock::time_point Guess(LoginAttemptLimiter& limiter, int codes, uint32_t addresses,
                        Clock::time_point start, int stepMs, int* refusedAll = nullptr) {
    Clock::time_point now = start;
    for (int i = 0; i < codes; ++i) {
        const uint32_t address = 0x0A000001 + static_cast<uint32_t>(i) % addresses;
        limiter.NewConnection();
        EXPECT_FALSE(limiter.Refused(address, now)) << "code " << i;
        const LoginAttemptLimiter::Verdict verdict = limiter.Wrong(address, now);
        if (refusedAll && verdict.refuseAll) {
            ++*refusedAll;
        }
        now += milliseconds(stepMs);
    }
    return now;
}

TEST(LoginAttemptLimiterTest, WrongCodesFromAllAddressesTogetherRefuseEveryAddress) {
    const struct {
        const char* what;
        uint32_t addresses;
        int stepMs;  // between two codes
        bool allRefused;
    } rows[] = {
        // One host with three addresses, 19 codes a minute from each: never
        // refused per address.
        {"three addresses, 19 a minute each", 3, 60000 / 57 + 1, true},
        // One address, 19 a minute: under its own limit for ever.
        {"one address, 19 a minute", 1, 60000 / 19 + 1, true},
        // Fewer than the bound within its window.
        {"one code every 10.2 s", 8, 10200, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LoginAttemptLimiter limiter;
        const Clock::time_point start{};
        int bound = 0;
        const Clock::time_point after =
            Guess(limiter, kServerLimit, row.addresses, start, row.stepMs, &bound);
        EXPECT_EQ(bound, row.allRefused ? 1 : 0);
        EXPECT_EQ(limiter.AllRefused(after), row.allRefused);
        // A fresh address, the right code's sender too, is refused with them.
        EXPECT_EQ(limiter.Refused(0xC0A80001, after), row.allRefused);
    }
}

TEST(LoginAttemptLimiterTest, TheServerBoundEndsWhenItsOldestCodeLeavesTheWindow) {
    LoginAttemptLimiter limiter;
    const Clock::time_point start{};
    const Clock::time_point after = Guess(limiter, kServerLimit, 3, start, 1000);
    const milliseconds window(LoginAttemptLimiter::kServerWindowMs);
    EXPECT_TRUE(limiter.AllRefused(after));
    EXPECT_TRUE(limiter.AllRefused(start + window - milliseconds(1)));
    EXPECT_FALSE(limiter.AllRefused(start + window));
    // One more wrong code fills the window again.
    limiter.NewConnection();
    EXPECT_TRUE(limiter.Wrong(0x0A000009, start + window).refuseAll);
    EXPECT_TRUE(limiter.AllRefused(start + window));
    // A new code forgets every guess.
    limiter.Reset();
    EXPECT_FALSE(limiter.AllRefused(start + window));
}

TEST(LoginAttemptLimiterTest, OneAddressIsRefusedOnItsOwnFirst) {
    LoginAttemptLimiter limiter;
    const Clock::time_point start{};
    Clock::time_point now = Guess(limiter, kAddressLimit - 1, 1, start, 100);
    limiter.NewConnection();
    const LoginAttemptLimiter::Verdict verdict = limiter.Wrong(0x0A000001, now);
    EXPECT_TRUE(verdict.refuseAddress);
    EXPECT_FALSE(verdict.refuseAll);
    EXPECT_TRUE(limiter.Refused(0x0A000001, now));
    EXPECT_FALSE(limiter.Refused(0x0A000002, now));
    now = start + milliseconds(LoginAttemptLimiter::kWindowMs) + milliseconds(kAddressLimit * 100);
    EXPECT_FALSE(limiter.Refused(0x0A000001, now));
}

}  // namespace
