// The sender's own login code: the first-start offer, the change command
// (one dialog at a time), the overlay command, the hand-over to the
// sender-server side, and log lines that never hold the code.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/features/login_code.h"
#include "platform/log.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/app/features/log_capture.h"
#include "ui/dialogs/cqk_common_dlg.h"

namespace {

using featuretest::FakeFeatureHost;
using featuretest::HandedCode;

// This is an unchecked downcast, used by every callback below to read or set the code field of the
// dialog that the runner is showing.
ui::CQKCommonDlg& Common(ui::ModalDialog& d) {
    return static_cast<ui::CQKCommonDlg&>(d);
}

using featuretest::LogCapture;

TEST(LoginCodeTest, FirstStartOffersACodeOnceAndAlwaysClearsTheFlag) {
    struct Row {
        const char* name;
        std::string stored;
        int answer;
        std::string typed;  // empty: the offered code stays
        std::string expected;
        // Whether a LoginCode value is written to the settings.
        bool codeWritten;
    } rows[] = {
        {"no code, taken", "", ui::kIdOk, "", "<random>", true},
        {"no code, typed", "", ui::kIdOk, "112233", "112233", true},
        {"no code, skipped", "", ui::kIdCancel, "", "", false},
        {"stored, skipped", "4321", ui::kIdCancel, "", "4321", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFeatureHost host;
        host.settings.loginCode = row.stored;
        std::string offered;
        // The runner expects a dialog of type 35, runs the callback and then answers with
        // row.answer. The callback captures the offered code before any typing replaces it.
        host.runner.ThenType(35, row.answer, [&](ui::ModalDialog& d) {
            offered = Common(d).LoginCode();
            if (!row.typed.empty()) {
                Common(d).SetLoginCode(row.typed);
            }
        });
        pemuapp::LoginCodeFeature feature(host, host);
        feature.ShowFirstStartLoginCodeDialog();
        // The first call clears the flag, so the second call opens nothing and the record count
        // stays at 1.
        feature.ShowFirstStartLoginCodeDialog();  // once per installation
        EXPECT_EQ(host.runner.Records().size(), 1u);
        EXPECT_EQ(host.runner.TypeMismatches(), 0);
        if (row.stored.empty()) {
            // With no stored code, the offer is a fresh code of six decimal digits.
            ASSERT_EQ(offered.size(), 6u);
            for (char c : offered) {
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)));
            }
        } else {
            EXPECT_EQ(offered, row.stored);
        }
        // In "no code, taken" the expected code is whatever was offered, so the "<random>" marker
        // resolves to the captured value.
        const std::string expected = row.expected == "<random>" ? offered : row.expected;
        EXPECT_EQ(feature.Code(), expected);
        // A cancel writes no LoginCode. In "stored, skipped" the feature still holds 4321, without
        // any write.
        EXPECT_EQ(host.written.count("LoginCode"), row.codeWritten ? 1u : 0u);
        if (row.codeWritten) {
            EXPECT_EQ(host.written["LoginCode"], expected);
        }
        // The flag is written as "false" in every row, whether the offer was taken or cancelled.
        EXPECT_EQ(host.written["FirstTimeStartApplication"], "false");
    }
}

// With the flag already clear, nothing is shown and not a single setting is written.
TEST(LoginCodeTest, NoFirstStartDialogOnceTheFlagIsClear) {
    FakeFeatureHost host;
    host.settings.firstTimeStartApplication = false;
    pemuapp::LoginCodeFeature feature(host, host);
    feature.ShowFirstStartLoginCodeDialog();
    EXPECT_TRUE(host.runner.Records().empty());
    EXPECT_TRUE(host.writes.empty());
}

TEST(LoginCodeTest, ChangeStoresAndHandsOverTheCode) {
    struct Row {
        const char* name;
        int answer;
        std::string typed;
        std::vector<HandedCode> handed;
        std::string stored;
    } rows[] = {
        {"a code", ui::kIdOk, "5555", {{2, "5555"}}, "5555"},
        {"no code", ui::kIdOk, "", {{0, ""}}, ""},
        {"cancelled", ui::kIdCancel, "5555", {}, "1234"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFeatureHost host;
        host.settings.loginCode = "1234";
        pemuapp::LoginCodeFeature feature(host, host);
        std::string initial;
        // The change dialog has type 31. It opens on the stored code, 1234, which the callback
        // captures before typing row.typed.
        host.runner.ThenType(31, row.answer, [&](ui::ModalDialog& d) {
            initial = Common(d).LoginCode();
            Common(d).SetLoginCode(row.typed);
        });
        feature.OnChangeLoginCode();
        EXPECT_EQ(initial, "1234");
        // An empty code is still handed over, as {0, ""}. A cancel hands over nothing and leaves
        // 1234 in place, with no write.
        EXPECT_EQ(host.handedCodes, row.handed);
        EXPECT_EQ(feature.Code(), row.stored);
        EXPECT_EQ(host.written.count("LoginCode"), row.answer == ui::kIdOk ? 1u : 0u);
        // The main window is shown once in each row, including after a cancel.
        EXPECT_EQ(host.mainWindowShown, 1);
    }
}

// A code changed elsewhere (the settings panel) is stored and handed over
// like the change command's; the same code again changes nothing.
TEST(LoginCodeTest, ACodeChangedElsewhereIsStoredAndHandedOver) {
    const struct {
        const char* name;
        std::string code;
        std::vector<HandedCode> handed;
    } rows[] = {
        {"a code", "5555", {{2, "5555"}}},
        {"no code", "", {{0, ""}}},
        {"the same code", "1234", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFeatureHost host;
        host.settings.loginCode = "1234";
        pemuapp::LoginCodeFeature feature(host, host);
        // Only a code that differs from the held 1234 is handed over and written. An empty code
        // differs, so it is handed over as {0, ""}.
        feature.Change(row.code);
        EXPECT_EQ(host.handedCodes, row.handed);
        EXPECT_EQ(feature.Code(), row.code);
        EXPECT_EQ(host.written.count("LoginCode"), row.handed.empty() ? 0u : 1u);
    }
}

TEST(LoginCodeTest, ChangeCommandWhileItsDialogIsOpenOpensNoSecond) {
    FakeFeatureHost host;
    pemuapp::LoginCodeFeature feature(host, host);
    host.runner.Then(ui::kIdOk, [&](ui::ModalDialog& d) {
        // Only one answer is queued. A second dialog would count as Unexpected, so both checks
        // below prove that the nested command opened nothing.
        feature.OnChangeLoginCode();  // the command again, from the open dialog's loop
        Common(d).SetLoginCode("7788");
    });
    feature.OnChangeLoginCode();
    EXPECT_EQ(host.runner.Records().size(), 1u);
    EXPECT_EQ(host.runner.Unexpected(), 0);
    EXPECT_EQ(feature.Code(), "7788");
    // Once the first dialog has closed, the guard is released and the command opens a dialog
    // again.
    feature.OnChangeLoginCode();  // closed: it opens again
    EXPECT_EQ(host.runner.Records().size(), 2u);
}

TEST(LoginCodeTest, OverlayOnlyForAnOwnCode) {
    struct Row {
        std::string code;
        std::vector<std::string> overlays;
    } rows[] = {{"6049", {}}, {"", {}}, {"1234", {"1234"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        FakeFeatureHost host;
        host.settings.loginCode = row.code;
        pemuapp::LoginCodeFeature feature(host, host);
        feature.OnShowLoginCode();
        EXPECT_EQ(host.overlays, row.overlays);
    }
}

// The identity starts the sender server: the code goes first, so that the
// server has it from its first start.
TEST(LoginCodeTest, TheCodeThenTheIdentityWithTheCutUserName) {
    struct Row {
        std::string user;
        std::string code;
        std::string inRecord;
        HandedCode handed;
    } rows[] = {
        {"alice", "", "alice", {0, ""}},
        {std::string(60, 'u'), "9911", std::string(39, 'u'), {2, "9911"}},
    };
    for (const Row& row : rows) {
        FakeFeatureHost host;
        host.userName = row.user;
        host.settings.loginCode = row.code;
        pemuapp::LoginCodeFeature feature(host, host);
        feature.SetupSenderIdentity();
        ASSERT_EQ(host.identities.size(), 1u);
        // senderName is read up to its terminator, which gives the 39 characters after the cut.
        EXPECT_EQ(std::string(host.identities[0].senderName), row.inRecord);
        EXPECT_EQ(host.handedCodes, std::vector<HandedCode>{row.handed});
        // The order of the handovers is checked: the code strictly before the identity.
        EXPECT_EQ(host.handOvers, (std::vector<std::string>{"code", "identity"}));
    }
}

TEST(LoginCodeTest, NoLogLineHoldsTheCode) {
    LogCapture log;
    FakeFeatureHost host;
    // The first answer is taken by the first-start dialog and the second by the change dialog.
    // Each types a code that the log must never contain.
    host.runner.Then(ui::kIdOk, [](ui::ModalDialog& d) { Common(d).SetLoginCode("918273"); })
        .Then(ui::kIdOk, [](ui::ModalDialog& d) { Common(d).SetLoginCode("564738"); });
    pemuapp::LoginCodeFeature feature(host, host);
    feature.ShowFirstStartLoginCodeDialog();
    feature.OnChangeLoginCode();
    feature.OnShowLoginCode();
    feature.SetupSenderIdentity();
    EXPECT_EQ(feature.Code(), "564738");
    // At least one line holds the masked form, so the two checks below cannot pass on an empty
    // log.
    EXPECT_TRUE(log.AnyHolds("xxxx"));
    EXPECT_FALSE(log.AnyHolds("918273"));
    EXPECT_FALSE(log.AnyHolds("564738"));
}

}  // namespace
