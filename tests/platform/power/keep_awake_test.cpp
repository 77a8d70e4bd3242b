// KeepAwake against a private X server and a stand-in for systemd-inhibit
// (a script that notes its arguments and its process id, then waits as the
// real one does while its command runs).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iterator>

#include <fstream>
#include <string>
#include <vector>

#include "platform/power/keep_awake.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) {
            return true;
        }
        ::usleep(25000);
    }
    return done();
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KeepAwakeTest : public testing::Test {
protected:
    void SetUp() override {
        if (!xvfb.Ok()) {
            GTEST_SKIP() << xvfb.Error();
        }
        inhibitor = dir.File("systemd-inhibit");
        std::ofstream(inhibitor) << "#!/bin/sh\necho \"$@\" > " << dir.File("args")
                                 << "\necho $$ > " << dir.File("pid") << "\nexec sleep 600\n";
        ::chmod(inhibitor.c_str(), 0755);
    }
    platform::KeepAwake::Options Options(bool logind) {
        platform::KeepAwake::Options o;
        o.display = xvfb.Display();
        o.inhibitProgram = inhibitor;
        o.logindMarker = logind ? dir.Path().string() : dir.File("no-systemd");
        o.notice = [this](const std::string& text) { notices.push_back(text); };
        return o;
    }
    bool InhibitorRuns() {
        const std::string pid = Read(dir.File("pid"));
        return !pid.empty() && ::kill(std::stoi(pid), 0) == 0;
    }

    testsupport::XvfbServer xvfb;
    testsupport::TempDir dir;
    std::string inhibitor;
    std::vector<std::string> notices;
};

// Held: the inhibitor runs for idle and sleep and the screen saver is
// suspended; released (and held once more): both are given back.
TEST_F(KeepAwakeTest, HoldsTheInhibitorAndTheScreenUntilReleased) {
    platform::KeepAwake awake(Options(true));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::remove(dir.File("pid").c_str());
        awake.Hold();
        awake.Hold();  // nothing more
        EXPECT_TRUE(awake.ScreenSaverSuspended());
        ASSERT_TRUE(awake.SleepInhibited());
        ASSERT_TRUE(WaitUntil([&] { return InhibitorRuns(); })) << "the inhibitor never ran";
        const std::string args = Read(dir.File("args"));
        EXPECT_NE(args.find("--what=idle:sleep"), std::string::npos) << args;
        EXPECT_NE(args.find("--mode=block"), std::string::npos) << args;
        awake.Release();
        EXPECT_FALSE(awake.SleepInhibited());
        EXPECT_FALSE(awake.ScreenSaverSuspended());
        EXPECT_TRUE(WaitUntil([&] { return !InhibitorRuns(); })) << "the inhibitor stayed";
    }
    EXPECT_TRUE(notices.empty());
}

// Without logind the screen is still held, and the missing sleep inhibitor
// is said once, however often the projection starts.
TEST_F(KeepAwakeTest, WithoutLogindSaysSoOnceAndHoldsTheScreen) {
    platform::KeepAwake awake(Options(false));
    for (int round = 0; round < 3; ++round) {
        awake.Hold();
        EXPECT_FALSE(awake.SleepInhibited());
        EXPECT_TRUE(awake.ScreenSaverSuspended());
        awake.Release();
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("logind"), std::string::npos) << notices[0];
    EXPECT_TRUE(Read(dir.File("args")).empty()) << "the inhibitor ran without logind";
}

// The object's end releases what it holds.
TEST_F(KeepAwakeTest, EndReleases) {
    {
        platform::KeepAwake awake(Options(true));
        awake.Hold();
        ASSERT_TRUE(WaitUntil([&] { return InhibitorRuns(); }));
    }
    EXPECT_TRUE(WaitUntil([&] { return !InhibitorRuns(); }));
}

}  // namespace
