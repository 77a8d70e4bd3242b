// The dialog-driven menu commands against a scripted runner and the fake
// window: the two profile commands over a real profile file, and the
// manual add of a receiver by its address.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/main_window_features.h"
#include "app/features/manual_add.h"
#include "platform/window/headless_backend.h"
#include "platform/window/window_manager.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/support/TempDir.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/profile_file.h"

namespace {

using featuretest::FakeFeatureHost;
using Names = std::vector<std::string>;

// Fixture that writes two profiles, Home and Lab, for user bob into a temporary file, and gives
// the fake host a connected receiver whose address differs from both. A saved row can then be told
// apart by its address alone.
class ProfileCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        path = (dir.Path() / "profile.ini").string();
        ui::ProfileFile file(path);
        // ASSERT_TRUE inside SetUp stops the test if the file cannot be written, so no comparison
        // runs against a missing file.
        ASSERT_TRUE(file.SaveProfiles(
            {{"Home", "", "10.0.0.2", "bob", "", ""}, {"Lab", "", "10.0.0.9", "bob", "", ""}}));
        host.connection = {"Receiver 7", "", "192.168.1.5", "carol", "4711", ""};
    }
    Names FileNames() {
        std::vector<ui::ConnectionProfile> profiles;
        ui::ProfileFile(path).LoadProfiles(profiles);
        Names names;
        for (const ui::ConnectionProfile& p : profiles) {
            names.push_back(p.name + "@" + p.serverIp);
        }
        return names;
    }

    testsupport::TempDir dir;
    std::string path;
    FakeFeatureHost host;
};

TEST_F(ProfileCommandsTest, SaveCurrentAsPutsThePagesProfileFirstAndKeepsTheOthers) {
    struct Row {
        const char* name;
        int result;
        std::string saved;
        Names file;
    } rows[] = {
        {"new name", ui::kIdOk, "Office", {"Office@192.168.1.5", "Home@10.0.0.2", "Lab@10.0.0.9"}},
        {"same name replaces", ui::kIdOk, "Lab", {"Lab@192.168.1.5", "Home@10.0.0.2"}},
        {"cancel", ui::kIdCancel, "Office", {"Home@10.0.0.2", "Lab@10.0.0.9"}},
        {"no name", ui::kIdOk, "", {"Home@10.0.0.2", "Lab@10.0.0.9"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rewrites the file and the host's connection, so each row starts again from Home and Lab.
        SetUp();
        // Scripts the next dialog as type 7 ending with row.result. The lambda runs while that
        // dialog is open: it checks what the page was filled with and then edits the current
        // profile as a user would. Capturing row by reference holds because the loop variable
        // lives until OnCommand returns.
        host.runner.ThenType(7, row.result, [&row](ui::ModalDialog& d) {
            auto& page = static_cast<ui::CQKCommonDlg&>(d);
            // The page shows the connected receiver over the file's profiles.
            EXPECT_EQ(page.ReceiverName(), "Receiver 7");
            EXPECT_EQ(page.Ipv4(), 0x0501A8C0u);
            EXPECT_EQ(page.UserName(), "carol");
            EXPECT_EQ(page.LoginCode(), "4711");
            // Profiles() holds only the two stored profiles, not the connected receiver.
            EXPECT_EQ(page.Profiles().size(), 2u);
            page.CurrentProfile() = {row.saved, "", "192.168.1.5", "carol", "4711", ""};
        });
        pemuapp::MainWindowFeatures features(host, host, {.profilePath = path});
        // OnCommand reports the command as handled even when the file stays unchanged, as in the
        // cancel and empty-name rows.
        EXPECT_TRUE(features.OnCommand(pemuapp::kCmdSaveProfile));
        EXPECT_EQ(FileNames(), row.file);
        // A nonzero count means the command opened a dialog of another type than the one scripted.
        EXPECT_EQ(host.runner.TypeMismatches(), 0);
    }
}

// The "ok" row shrinks the list to Lab alone inside the dialog, and the file follows only on Ok.
TEST_F(ProfileCommandsTest, ManageProfileSavesTheListOnlyWhenItEndsWithOk) {
    struct Row {
        const char* name;
        int result;
        bool empty;
        Names file;
    } rows[] = {
        {"ok", ui::kIdOk, false, {"Lab@10.0.0.9"}},
        {"cancel", ui::kIdCancel, false, {"Home@10.0.0.2", "Lab@10.0.0.9"}},
        // A list that never came from the file must not empty it.
        {"ok without a list", ui::kIdOk, true, {"Home@10.0.0.2", "Lab@10.0.0.9"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        host.runner.ThenType(13, row.result, [&row](ui::ModalDialog& d) {
            auto& list = static_cast<ui::CQKCommonDlg&>(d);
            // When row.empty is set, Profiles() is left as the command filled it, and Ok then has
            // to keep both stored entries.
            if (!row.empty) {
                list.Profiles() = {{"Lab", "", "10.0.0.9", "bob", "", ""}};
            }
        });
        pemuapp::MainWindowFeatures features(host, host, {.profilePath = path});
        EXPECT_TRUE(features.OnCommand(pemuapp::kCmdManageProfile));
        EXPECT_EQ(FileNames(), row.file);
        EXPECT_EQ(host.runner.TypeMismatches(), 0);
    }
}

// Cancel and a zero address end before any login. A refused login resets the projection once and
// shows nothing. A successful login shows the main window once and renames the row listed under
// the address.
TEST(ManualAddTest, TheTypedReceiverIsLoggedInToAndAFailedLoginReturnsToTheSearchPage) {
    struct Row {
        const char* name;
        int result;
        uint32_t ipv4;
        bool loginSucceeds;
        std::vector<std::string> logins;
        int resets;
        int shown;
        // The receiver list: listed under its address before the login,
        // named after it.
        std::vector<featuretest::ListedRow> listed;
    } rows[] = {
        {"cancel", ui::kIdCancel, 0x0701A8C0, true, {}, 0, 0, {}},
        {"no address", ui::kIdOk, 0, true, {}, 0, 0, {}},
        {"refused login",
         ui::kIdOk,
         0x0701A8C0,
         false,
         {"192.168.1.7"},
         1,
         0,
         {{"", "192.168.1.7", 0}}},
        {"added",
         ui::kIdOk,
         0x0701A8C0,
         true,
         {"192.168.1.7"},
         0,
         1,
         {{"", "192.168.1.7", 0}, {"Receiver 7", "192.168.1.7", 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh host per row, so logins, titles and listed rows start empty.
        FakeFeatureHost host;
        host.loginSucceeds = row.loginSucceeds;
        host.connection.name = "Receiver 7";
        host.runner.ThenType(32, row.result, [&row](ui::ModalDialog& d) {
            auto& page = static_cast<ui::CQKCommonDlg&>(d);
            EXPECT_EQ(page.ReceiverName(), "Receiver 7");
            // The address is set on the page as if typed; 0 stands for nothing entered.
            page.SetIpv4(row.ipv4);
        });
        pemuapp::MainWindowFeatures features(host, host);
        EXPECT_TRUE(features.OnCommand(pemuapp::kCmdManualAddDevice));
        EXPECT_EQ(host.logins, row.logins);
        EXPECT_EQ(host.projectionResets, row.resets);
        EXPECT_EQ(host.mainWindowShown, row.shown);
        // The title names the added receiver at once.
        EXPECT_EQ(host.titles,
                  row.shown ? std::vector<std::string>{"Receiver 7"} : std::vector<std::string>{});
        EXPECT_EQ(host.listed, row.listed);
        EXPECT_EQ(host.runner.TypeMismatches(), 0);
        // After every row the feature is no longer running, whichever way it ended, so the command
        // can start it again.
        EXPECT_FALSE(features.ManualAddDevice().Running());
    }
}

TEST(ManualAddTest, TheCommandAgainWhileItsPageIsOpenOpensNoSecondPage) {
    FakeFeatureHost host;
    pemuapp::MainWindowFeatures features(host, host);
    host.runner.ThenType(32, ui::kIdOk, [&](ui::ModalDialog& d) {
        // This nested command arrives while the first address page is still open. It must report
        // handled yet open no second page.
        EXPECT_TRUE(features.OnCommand(pemuapp::kCmdManualAddDevice));  // from the tray meanwhile
        static_cast<ui::CQKCommonDlg&>(d).SetIpv4(0x0701A8C0);
    });
    features.OnCommand(pemuapp::kCmdManualAddDevice);
    // One record means only the outer page ran, and Unexpected() being 0 means the nested call
    // asked the runner for nothing unscripted.
    EXPECT_EQ(host.runner.Records().size(), 1u);
    EXPECT_EQ(host.runner.Unexpected(), 0);
    // A single login shows that the outer page still completed with its address after the nested
    // command.
    EXPECT_EQ(host.logins, std::vector<std::string>{"192.168.1.7"});
}

// The search page is known by the window the program made for it: while it
// is open the command only raises it and asks it to connect by address; a
// window that merely carries its title ("Pemu ", as the "checking" box
// does) does not count.
TEST(ManualAddTest, AnOpenSearchPageIsAskedToConnectByAddressInstead) {
    struct Row {
        const char* what;
        bool isSearchPage;
    } rows[] = {{"the search page", true}, {"another window of its title", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Declared before wm so it is destroyed after the window manager, whose window keeps a
        // pointer to it.
        platform::RecordingHandler companion;  // outlives the window manager
        std::unique_ptr<platform::WindowManager> wm = platform::WindowManager::Create(
            std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 800, 600}));
        ASSERT_NE(wm, nullptr);
        platform::WindowOptions o;
        o.rect = {0, 0, 300, 200};
        // Class name and title are the same in both rows; only host.searchPage decides whether
        // this window is the search page.
        o.className = "PEMU_COMMON";
        o.title = "Pemu ";
        o.handler = &companion;
        const platform::WindowId window = wm->Create(o);
        ASSERT_TRUE(window);

        FakeFeatureHost host;
        if (row.isSearchPage) {
            host.searchPage = window;
        }
        // Cancel, so that an address page, if one opens, ends at once.
        host.runner.ThenType(32, ui::kIdCancel);
        pemuapp::MainWindowFeatures features(host, host);
        EXPECT_TRUE(features.OnCommand(pemuapp::kCmdManualAddDevice));
        // Messages posted to the window reach the companion only once pending messages are pumped;
        // only kCommand messages are collected.
        wm->PumpPending(platform::PumpKind::kAll);
        std::vector<uint32_t> commands;
        for (const platform::Received& m : companion.Of(platform::MessageKind::kCommand)) {
            commands.push_back(static_cast<uint32_t>(m.code));
        }
        if (row.isSearchPage) {
            // The window starts hidden, as the other row confirms, so being visible shows that the
            // command raised it.
            EXPECT_TRUE(wm->IsVisible(window));
            EXPECT_EQ(commands, std::vector<uint32_t>{pemuapp::kCmdConnectByAddress});
            EXPECT_TRUE(host.runner.Records().empty());  // no address page of its own
        } else {
            EXPECT_FALSE(wm->IsVisible(window));
            EXPECT_TRUE(commands.empty());
            // An unrelated window is left alone, and the command runs its own address page once
            // instead.
            EXPECT_EQ(host.runner.Records().size(), 1u);
        }
        EXPECT_FALSE(features.ManualAddDevice().Running());
    }
}

}  // namespace
