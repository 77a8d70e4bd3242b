// The start-up notice of a Wayland session over the fake window: when it
// comes, and the settings key that keeps later starts quiet.
#include "app/features/wayland_notice.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/features/fake_feature_host.h"
#include "ui/dialogs/cqk_common_dlg.h"

namespace {

using featuretest::FakeFeatureHost;

TEST(WaylandNoticeTest, TheNoticeComesOnceOnAWaylandSession) {
    const auto x11 = platform::DesktopSession::From("x11", nullptr);
    const auto wayland = platform::DesktopSession::From("wayland", "wayland-0");
    const struct {
        const char* what;
        platform::DesktopSession session;
        const char* stored;  // WaylandNoticeShown before; null: missing
        int answer;          // 0: no notice expected
    } rows[] = {
        {"an X11 session", x11, nullptr, 0},
        {"the first start on Wayland", wayland, nullptr, ui::kIdOk},
        {"closed without OK", wayland, nullptr, ui::kIdCancel},
        {"told before", wayland, "true", 0},
        {"a value the program never writes", wayland, "yes", ui::kIdOk},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeFeatureHost host;
        if (row.stored) {
            host.WriteSetting(pemuapp::kWaylandNoticeKey, row.stored);
            host.writes.clear();
        }
        if (row.answer) {
            host.runner.ThenType(ui::kDlgMessageBox, row.answer);
        }
        pemuapp::WaylandNotice(host, row.session).Run();
        ASSERT_EQ(host.runner.Records().size(), row.answer ? 1u : 0u);
        EXPECT_EQ(host.runner.Unexpected(), 0);
        EXPECT_EQ(host.runner.TypeMismatches(), 0);
        if (!row.answer) {
            EXPECT_TRUE(host.writes.empty());
            continue;
        }
        EXPECT_NE(host.runner.Records()[0].text.find("X11"), std::string::npos);
        // Seen is seen, however the box was closed.
        EXPECT_EQ(host.written[pemuapp::kWaylandNoticeKey], "true");
    }
}

}  // namespace
