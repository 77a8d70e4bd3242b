// The conference refresh over the fake window on a stepped clock: one
// request at a time, an unreported one given up after its limit, the ticks
// that wait for the receiver choice and the device-name box, and the sender
// status read between the page's begin and end.
#include "app/features/conference_refresh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/features/main_window_features.h"
#include "app/session/main_timers.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/support/TempDir.h"

namespace {

using featuretest::FakeFeatureHost;
using pemuapp::ConferenceRefresh;

// The window's timers as the fake host keeps them, fired in their order as
// the clock steps on.
class TimerStepper {
public:
    TimerStepper(FakeFeatureHost& host, ConferenceRefresh& refresh)
        : m_host(host), m_refresh(refresh) {}

    uint64_t Now() const { return m_now; }
    void Advance(uint64_t ms) {
        const uint64_t end = m_now + ms;
        for (;;) {
            Sync();
            auto next = std::min_element(m_due.begin(), m_due.end(),
                                         [](auto& a, auto& b) { return a.second < b.second; });
            if (next == m_due.end() || next->second > end) {
                break;
            }
            m_now = next->second;
            const uint32_t id = next->first;
            next->second += m_host.timers[id];
            EXPECT_TRUE(m_refresh.OnTimer(id)) << id;
        }
        m_now = end;
    }

private:
    // Timers armed since the last look start their period now; stopped
    // ones go.
    void Sync() {
        for (; m_seen < m_host.timerSets.size(); ++m_seen) {
            const auto [id, ms] = m_host.timerSets[m_seen];
            m_due[id] = m_now + ms;
        }
        std::erase_if(m_due, [this](const auto& e) { return !m_host.timers.contains(e.first); });
    }

    FakeFeatureHost& m_host;
    ConferenceRefresh& m_refresh;
    uint64_t m_now = 0;
    size_t m_seen = 0;
    std::map<uint32_t, uint64_t> m_due;
};

// Every 5 s one request starts; the next waits for the report (10389, here
// handled right after the request starts), and a request that never reports
// is given up after its limit, so that the refresh goes on.
TEST(ConferenceRefreshTest, RequestsRunOneAtATimeAndAnUnreportedOneIsGivenUp) {
    for (const bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "reports" : "never reports");
        FakeFeatureHost host;
        std::vector<uint64_t> starts;
        ConferenceRefresh* self = nullptr;
        TimerStepper* clock = nullptr;
        ConferenceRefresh refresh(
            host,
            [&] {
                starts.push_back(clock->Now());
                if (reports) {
                    self->OnReported();
                }
            },
            [] {});
        self = &refresh;
        TimerStepper stepper(host, refresh);
        clock = &stepper;
        refresh.Restart();
        for (int second = 0; second < 70; ++second) {
            stepper.Advance(1000);
        }
        ASSERT_GE(starts.size(), 2u);
        EXPECT_EQ(starts[0], 5000u);
        for (size_t i = 1; i < starts.size(); ++i) {
            const uint64_t gap = starts[i] - starts[i - 1];
            if (reports) {
                EXPECT_EQ(gap, 5000u) << i;
            } else {
                EXPECT_GE(gap, 20000u) << i;
                EXPECT_LE(gap, 25000u) << i;
            }
        }
        refresh.Stop();
        EXPECT_FALSE(host.timers.contains(pemuapp::kTimerConference));
    }
}

// A tick starts nothing while the search page's receiver choice is open or
// the device-name box is edited, nor while a request runs; other timers
// are not the refresh's.
TEST(ConferenceRefreshTest, ATickWaitsForTheChoiceTheNameBoxAndTheRunningRequest) {
    const struct {
        const char* what;
        bool choiceOpen, nameEditing, busy;
        bool starts;
    } rows[] = {
        {"nothing open", false, false, false, true},
        {"the receiver choice open", true, false, false, false},
        {"the device name edited", false, true, false, false},
        {"a request under way", false, false, true, false},
    };
    for (const auto& row : rows) {
        FakeFeatureHost host;
        int fetches = 0;
        ConferenceRefresh refresh(
            host, [&] { ++fetches; }, [] {});
        if (row.busy) {
            refresh.OnTimer(pemuapp::kTimerConference);
            fetches = 0;
        }
        host.choiceOpen = row.choiceOpen;
        host.nameEditing = row.nameEditing;
        EXPECT_TRUE(refresh.OnTimer(pemuapp::kTimerConference)) << row.what;
        EXPECT_EQ(fetches, row.starts ? 1 : 0) << row.what;
        EXPECT_EQ(refresh.Busy(), row.starts || row.busy) << row.what;
        // The limit is armed with the request only.
        EXPECT_EQ(host.timers.contains(pemuapp::kTimerConferenceLimit), row.starts || row.busy)
            << row.what;
        EXPECT_FALSE(refresh.OnTimer(pemuapp::kTimerSearch)) << row.what;
    }
}

// The sender status (command 10381) is read at once with the refresh held
// busy, unless a request runs or the choice is open; a connection lost for
// good ends the request that was under way.
TEST(ConferenceRefreshTest, TheStatusCommandWaitsForARequestAndTheChoice) {
    FakeFeatureHost host;
    int reads = 0;
    ConferenceRefresh* self = nullptr;
    ConferenceRefresh refresh(
        host, [] {},
        [&] {
            ++reads;
            EXPECT_TRUE(self->Busy());  // no tick starts a request meanwhile
        });
    self = &refresh;
    refresh.OnStatusCommand();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(refresh.Busy());
    host.choiceOpen = true;
    refresh.OnStatusCommand();
    EXPECT_EQ(reads, 1);
    host.choiceOpen = false;
    refresh.OnTimer(pemuapp::kTimerConference);  // a request that has not reported
    refresh.OnStatusCommand();
    EXPECT_EQ(reads, 1);
    refresh.OnConnectionLost();
    refresh.OnStatusCommand();
    EXPECT_EQ(reads, 2);
}

// The features read the sender status between the page's begin and end,
// through the session's client; a page in the middle of a list choice or
// a tile action reads nothing. The report of a request (10389) and a
// connection lost for good free the refresh; a reconnect does not.
TEST(ConferenceRefreshTest, TheFeaturesReadTheStatusBetweenThePagesBeginAndEnd) {
    testsupport::TempDir dir;
    FakeFeatureHost host;
    pemuapp::MainWindowFeatures features(host, host, {.thumbnailFolder = dir.File("thumbnails")});
    features.RefreshSenderStatus();  // no client: nothing was read
    EXPECT_EQ(host.statusSteps, (std::vector<std::string>{"begin", "end, not read"}));
    host.statusSteps.clear();
    host.statusReadable = false;
    EXPECT_TRUE(features.OnCommand(pemuapp::kCmdRefreshStatus));
    EXPECT_EQ(host.statusSteps, std::vector<std::string>{"begin"});
    host.statusReadable = true;

    // A tick sends the request through the session's client.
    EXPECT_TRUE(features.OnTimer(pemuapp::kTimerConference));
    features.Conference().WaitForWorkersForTest();
    EXPECT_TRUE(features.Refresh().Busy());
    features.OnConnectionLost(true);
    EXPECT_TRUE(features.Refresh().Busy());
    features.OnConnectionLost(false);
    EXPECT_FALSE(features.Refresh().Busy());
    features.OnTimer(pemuapp::kTimerConference);
    features.Conference().WaitForWorkersForTest();
    EXPECT_TRUE(features.Refresh().Busy());
    EXPECT_TRUE(features.OnCommand(pemuapp::kCmdConferenceInfoReady));
    EXPECT_FALSE(features.Refresh().Busy());
    EXPECT_FALSE(host.timers.contains(pemuapp::kTimerConferenceLimit));
}

}  // namespace
