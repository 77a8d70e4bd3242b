// The start-up resolution question over the fake window: when it comes, what
// it says, and the setting its answer leaves for this run and the file.
#include "app/features/resolution_check.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/app/features/fake_feature_host.h"
#include "ui/dialogs/cqk_common_dlg.h"

namespace {

using featuretest::FakeFeatureHost;

TEST(ResolutionCheckTest, TheQuestionComesOnlyOffFullHdOnADisplayThatOffersIt) {
    using Modes = std::vector<std::pair<int, int>>;
    const Modes withFullHd = {{1920, 1080}, {1366, 768}};
    const struct {
        const char* what;
        bool asked;  // the setting wants the question
        platform::Size screen;
        Modes modes;
        int answer;  // 0: no question expected
        const char* stored;
    } rows[] = {
        {"full HD already", true, {1920, 1080}, withFullHd, 0, nullptr},
        {"no full-HD mode", true, {1366, 768}, {{1366, 768}, {1024, 768}}, 0, nullptr},
        {"no display modes", true, {1366, 768}, {}, 0, nullptr},
        {"not to be asked", false, {1366, 768}, withFullHd, 0, nullptr},
        {"accepted", true, {1366, 768}, withFullHd, ui::kIdOk, "true"},
        {"declined", true, {2560, 1440}, withFullHd, ui::kIdCancel, "false"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeFeatureHost host;
        host.settings.showResolutionConfirm = row.asked;
        host.settings.changeResolution = row.answer == ui::kIdCancel;  // the answer changes it
        host.primaryScreen = row.screen;
        host.displayModes = row.modes;
        if (row.answer) {
            host.runner.ThenType(38, row.answer);
        }
        pemuapp::ResolutionCheck(host).Run();
        ASSERT_EQ(host.runner.Records().size(), row.answer ? 1u : 0u);
        if (!row.answer) {
            EXPECT_TRUE(host.writes.empty());
            continue;
        }
        EXPECT_NE(host.runner.Records()[0].text.find("1920x1080"), std::string::npos)
            << host.runner.Records()[0].text;
        EXPECT_EQ(host.settings.changeResolution, row.answer == ui::kIdOk);
        EXPECT_EQ(host.written["ChangeResolution"], row.stored);
        EXPECT_EQ(host.runner.Unexpected(), 0);
    }
}

}  // namespace
