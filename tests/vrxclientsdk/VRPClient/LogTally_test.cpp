// LogTally on a clock of the test's own: the first event of a key in each
// second is logged, the rest counted, every event exactly once.
#include "vrxclientsdk/VRPClient/LogTally.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using std::chrono::milliseconds;

// What reached the log: per key, the events logged in full and the sum of
// the counts.
struct Logged {
    std::map<uint32_t, uint64_t> full;
    std::map<uint32_t, uint64_t> counted;
    uint64_t Total(uint32_t key) { return full[key] + counted[key]; }
    void Take(const std::vector<LogTally::Count>& due) {
        for (const LogTally::Count& c : due) {
            counted[c.key] += c.events;
        }
    }
};

TEST(LogTallyTest, EveryEventIsLoggedOnceInFullOrInACount) {
    const struct {
        const char* what;
        int events;
        int stepMs;  // between two events of the key
        uint64_t fullLines;
    } rows[] = {
        {"one event", 1, 0, 1},
        {"a burst within a second", 500, 1, 1},
        {"ten a second for three seconds", 30, 100, 3},
        {"one every second and a bit", 5, 1001, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogTally tally;
        Logged logged;
        LogTally::Clock::time_point now{};
        for (int i = 0; i < row.events; ++i) {
            std::vector<LogTally::Count> due;
            if (tally.Note(7, "refused", &due, now)) {
                ++logged.full[7];
            }
            logged.Take(due);
            now += milliseconds(row.stepMs);
        }
        logged.Take(tally.Flush());
        EXPECT_EQ(logged.full[7], row.fullLines);
        EXPECT_EQ(logged.Total(7), static_cast<uint64_t>(row.events));
    }
}

TEST(LogTallyTest, AKeysCountComesDueWithAnotherKeysEventAfterItsSecond) {
    LogTally tally;
    const LogTally::Clock::time_point start{};
    std::vector<LogTally::Count> due;
    EXPECT_TRUE(tally.Note(1, "first", &due, start));
    EXPECT_FALSE(tally.Note(1, "second", &due, start + milliseconds(10)));
    EXPECT_FALSE(tally.Note(1, "third", &due, start + milliseconds(20)));
    EXPECT_TRUE(tally.Note(2, "other", &due, start + milliseconds(500)));
    EXPECT_TRUE(due.empty());
    EXPECT_TRUE(tally.Note(2, "other", &due, start + milliseconds(1600)));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].key, 1u);
    EXPECT_EQ(due[0].events, 2u);
    EXPECT_STREQ(due[0].last, "third");
    EXPECT_TRUE(tally.Flush().empty());
}

TEST(LogTallyTest, KeysBeyondTheBoundShareOneCount) {
    LogTally tally;
    const LogTally::Clock::time_point now{};
    Logged logged;
    const uint32_t keys = LogTally::kMaxKeys + 100;
    for (int round = 0; round < 2; ++round) {
        for (uint32_t key = 1; key <= keys; ++key) {
            std::vector<LogTally::Count> due;
            if (tally.Note(key, "refused", &due, now)) {
                ++logged.full[key];
            }
            logged.Take(due);
        }
    }
    logged.Take(tally.Flush());
    uint64_t lines = 0;
    uint64_t total = 0;
    for (uint32_t key = 0; key <= keys; ++key) {
        lines += logged.full[key];
        total += logged.Total(key);
    }
    EXPECT_EQ(total, 2u * keys);
    EXPECT_LE(lines, LogTally::kMaxKeys + 1);
}

}  // namespace
