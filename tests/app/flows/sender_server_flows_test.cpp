// Flows of receivers that connect to the running program (sender-server
// mode: it listens on its own address with the login code of its settings).
// A visiting receiver on another address of the namespace connects, logs in
// with the code and asks for the picture, as a receiver does; a stranger
// does the same while the program is logged in to the rig's receiver.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/receiver/command/CommandWire.h"

namespace flows {
namespace {

namespace wire = receiver_sim::wire;

constexpr const char* kVisitorAddress = "127.0.0.4";
constexpr const char* kStrangerAddress = "127.0.0.5";

class SenderServerFlow : public Flow {
protected:
    // The program on its search page (nothing to find) and listening for
    // receivers; false when the stage cannot stand (skipped) or it failed.
    bool SearchPageListens() {
        FlowOptions o;
        o.receiverUp = false;
        if (!Stage(o)) {
            return false;
        }
        if (!rig->StartPemu() || !rig->WaitForDialog(kSearchWidth, kSearchHeight)) {
            ADD_FAILURE() << "no search page";
            return false;
        }
        if (!WaitFor([&] { return rig->LibraryLog().find("OnStandby") != std::string::npos; })) {
            ADD_FAILURE() << "the program does not listen";
            return false;
        }
        // It had its code from the start: no warning of a missing one.
        EXPECT_EQ(rig->LibraryLog().find("no login code"), std::string::npos) << LibraryLogTail();
        return true;
    }

    // The client library's log, its last lines: what a failed visit shows.
    std::string LibraryLogTail() {
        const std::string log = rig->LibraryLog();
        size_t at = log.size();
        for (int lines = 0; lines < 80 && at > 0; ++lines) {
            at = log.rfind('\n', at - 1);
            if (at == std::string::npos) {
                at = 0;
            }
        }
        return "the client library's log:\n" + log.substr(at);
    }

    // The search page's passes begun so far, as its log tells them.
    size_t Passes() { return Count(rig->AppLog(), "DeviceDiscover() ["); }

    // A receiver at `address` connects, logs in with the program's code and
    // asks for the whole screen: true once its pictures come. `meanwhile`
    // runs then, before it leaves.
    bool VisitGetsPictures(const std::string& address,
                           const std::function<void()>& meanwhile = {}) {
        auto visitor = rig->ReceiverToPemu(address);
        if (!visitor) {
            ADD_FAILURE() << "the receiver could not connect";
            return false;
        }
        EXPECT_TRUE(visitor->SendLogin(FlowOptions().loginCode));
        const int login = visitor->WaitLoginResult(kWaitMs);
        EXPECT_EQ(login, 1) << "the login was not accepted\n" << LibraryLogTail();
        if (login != 1) {
            return false;
        }
        EXPECT_TRUE(visitor->SendStart(0x80));
        EXPECT_TRUE(WaitFor([&] { return !visitor->Answers(wire::kEvStartPlayImage).empty(); }))
            << "the start was not answered";
        EXPECT_EQ(visitor->Answers(wire::kEvStartPlayImage), std::vector<int>{0x80})
            << LibraryLogTail();
        const bool pictures = visitor->Image()->WaitForMessages(1, kWaitMs);
        EXPECT_TRUE(pictures) << "no picture came\n" << LibraryLogTail();
        EXPECT_EQ(visitor->Image()->Error(), "");
        EXPECT_TRUE(visitor->Command().Errors().empty());
        if (meanwhile) {
            meanwhile();
        }
        return pictures;
    }

    // A stranger connects without a code, then with the code, then leaves:
    // each time it is shut out. The session it met stays as it was: the
    // window shows it (no search page, the session never went back to
    // looking for a receiver) and the rig's receiver keeps getting pictures
    // (the screen changes: a window of `colour` shows).
    void StrangerLeavesTheSessionAlone(uint32_t colour) {
        const size_t connecting = Count(rig->AppLog(), "-> connecting");
        for (const bool withCode : {false, true}) {
            SCOPED_TRACE(withCode ? "with the code" : "without a code");
            auto stranger = rig->ReceiverToPemu(kStrangerAddress);
            if (!stranger) {
                continue;  // refused before it could connect at all
            }
            if (withCode) {
                // Sent at once; the program may have shut it out before.
                stranger->SendLogin(FlowOptions().loginCode);
            }
            EXPECT_TRUE(WaitFor([&] { return stranger->Command().OpenConnections() == 0; }))
                << "the stranger's connection stayed";
            EXPECT_NE(stranger->WaitLoginResult(0), 1) << "the stranger logged in";
        }
        const size_t before = rig->Image()->MessageCount();
        rig->ShowColourWindow(0, 0, 400, 300, colour);
        EXPECT_TRUE(WaitFor([&] { return rig->Image()->MessageCount() > before; }))
            << "the receiver's pictures stopped";
        EXPECT_TRUE(rig->MainWindow() && rig->MainWindow()->viewable) << "the main window went";
        EXPECT_FALSE(rig->WaitForDialog(kSearchWidth, kSearchHeight, 0))
            << "the search page came back";
        EXPECT_EQ(Count(rig->AppLog(), "-> connecting"), connecting)
            << "the session took the stranger's leaving as its own\n"
            << rig->Report();
        EXPECT_EQ(rig->LibraryLog().find(std::string("OnLogin IP:") + kStrangerAddress),
                  std::string::npos);
    }
};

// A receiver that connects while the search page is up gets in, whenever it
// comes in the search's cycle: at once, and as a discovery pass begins
// (the pass holds the client for 5 s of every 10 to 14).
TEST_F(SenderServerFlow, AReceiverThatConnectsDuringTheSearchGetsIn) {
    if (!SearchPageListens()) {
        return;
    }
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        if (visit > 0) {
            const size_t before = Passes();
            ASSERT_TRUE(WaitFor([&] { return Passes() > before; })) << "the page searched no more";
        }
        ASSERT_TRUE(VisitGetsPictures(kVisitorAddress)) << rig->Report();
    }
}

// A receiver that logs in from the search page is the window's session, as
// a login of the program's own is: the search page gives way to the main
// window and looks no more, the receiver's start makes the session project,
// and its leaving brings the search page back, looking again.
TEST_F(SenderServerFlow, AReceiverThatLogsInIsTheWindowsSession) {
    if (!SearchPageListens()) {
        return;
    }
    {
        auto visitor = rig->ReceiverToPemu(kVisitorAddress);
        ASSERT_TRUE(visitor) << "the receiver could not connect";
        ASSERT_TRUE(visitor->SendLogin(FlowOptions().loginCode));
        ASSERT_EQ(visitor->WaitLoginResult(kWaitMs), 1) << LibraryLogTail();
        ASSERT_TRUE(rig->WaitForMainWindow()) << "the window did not show the receiver\n"
                                              << rig->Report();
        EXPECT_FALSE(rig->WaitForDialog(kSearchWidth, kSearchHeight, 0))
            << "the search page stayed";
        const size_t passes = Passes();
        ASSERT_TRUE(visitor->SendStart(0x80));
        ASSERT_TRUE(visitor->Image()->WaitForMessages(1, kWaitMs)) << LibraryLogTail();
        EXPECT_TRUE(WaitFor([&] {
            return rig->AppLog().find("-> projecting") != std::string::npos;
        })) << "the session did not follow the receiver's start\n"
            << rig->Report();
        rig->Shot("receiver_logged_in_to_pemu");
        // The pass that ran at the login may end; none begins after it.
        EXPECT_EQ(Passes(), passes) << "the search went on during the receiver's session";
    }
    ASSERT_TRUE(rig->WaitForDialog(kSearchWidth, kSearchHeight))
        << "the search page did not come back when the receiver left\n"
        << rig->Report();
    const size_t passes = Passes();
    EXPECT_TRUE(WaitFor([&] { return Passes() > passes; })) << "the search page looks no more";
}

// A host on the search page's network connects, sends a bare stop and a
// start without logging in, and leaves: none of it reaches the session
// (no "stopped by the receiver", no lost connection), and a receiver that
// comes next gets in as ever.
TEST_F(SenderServerFlow, AStrangerOnTheSearchPageDrivesNothing) {
    if (!SearchPageListens()) {
        return;
    }
    {
        auto stranger = rig->ReceiverToPemu(kStrangerAddress);
        ASSERT_TRUE(stranger) << "the stranger could not connect";
        ASSERT_TRUE(stranger->Command().SendEvent(wire::kEvStopPlayImage, {0x80}));
        ASSERT_TRUE(stranger->Command().SendEvent(wire::kEvStartPlayImage, {0x80}));
        // A wrong code's answer comes after its events were handled.
        ASSERT_TRUE(stranger->SendLogin("000000"));
        EXPECT_EQ(stranger->WaitLoginResult(kWaitMs), 0);
        EXPECT_TRUE(stranger->Answers(wire::kEvStopPlayImage).empty());
        EXPECT_TRUE(stranger->Answers(wire::kEvStartPlayImage).empty());
    }
    // The next receiver's pictures come after all that the stranger caused.
    EXPECT_TRUE(VisitGetsPictures(kVisitorAddress, [&] {
        const std::string log = rig->AppLog();
        EXPECT_EQ(log.find("VRXClientEXDoEvent(OnStopPlayImage)"), std::string::npos)
            << "the stranger's stop reached the session";
        EXPECT_EQ(log.find("VRXClientEXDoEvent:OnConnectClose"), std::string::npos)
            << "the stranger's leaving reached the session";
    })) << rig->Report();
}

// While the program projects to the rig's receiver, a stranger on another
// address that connects without the code, then with it, is shut out; its
// leaving is not the session's: the window stays on the session and the
// receiver keeps getting pictures.
TEST_F(SenderServerFlow, AStrangerLeavesTheProjectionAlone) {
    std::optional<XWindow> main = InConference(1, 0);
    if (!main) {
        return;
    }
    rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile
    ASSERT_TRUE(ProjectionRuns()) << "the own tile started no projection";
    StrangerLeavesTheSessionAlone(0x3060c0);
}

// The same after a login of the command line (pemu -P): one receiver at a
// time, whatever client of the program logged in.
TEST_F(SenderServerFlow, AStrangerLeavesACommandLineProjectionAlone) {
    FlowOptions o;
    o.discoverable = false;  // the search page stays until the command line logs in
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    ASSERT_TRUE(rig->WaitForDialog(kSearchWidth, kSearchHeight)) << "no search page";
    ASSERT_EQ(rig->RunPemu({"-P", kReceiverAddress, "-o", "0", "-c", o.loginCode}), 0)
        << rig->RunOutput();
    ASSERT_TRUE(WaitFor([&] { return Starts() > 0 && rig->Image()->MessageCount() > 0; }))
        << "the command line started no projection\n"
        << rig->Report();
    ASSERT_TRUE(rig->WaitForMainWindow()) << "the window did not show the receiver";
    StrangerLeavesTheSessionAlone(0xc06030);
}

}  // namespace
}  // namespace flows
