// The login-code overlay on the headless window layer, and the bottom-edge
// resize steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/mainwnd/login_code_overlay.h"
#include "app/mainwnd/window_resize.h"
#include "app/res/language_table.h"
#include "app/res/translator.h"
#include "platform/draw/text_layout.h"
#include "platform/fake_clock.h"
#include "platform/window/headless_backend.h"
#include "tests/support/SkinFolders.h"

namespace pemuapp {
namespace {

TEST(LoginCodeOverlay, FontHeightsRoundAsTheSystemDoes) {
    EXPECT_EQ(OverlayLabelHeight(96), 27);  // 26.58
    EXPECT_EQ(OverlayCodeHeight(96), 43);   // 43.2
    EXPECT_EQ(OverlayLabelHeight(120), 33);
    EXPECT_EQ(OverlayCodeHeight(120), 54);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
}

TEST(LoginCodeOverlay, OneWindowAtATimeInTheCorner) {
    platform::FakeClock clock{1000};
    auto backend = std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 800, 600});
    platform::HeadlessBackend* headless = backend.get();
    auto wm = platform::WindowManager::Create(std::move(backend), &clock);
    ASSERT_NE(wm, nullptr);
    {
        LoginCodeOverlay overlay(*wm);
        EXPECT_EQ(overlay.Hide(), 0);  // nothing up
        ASSERT_TRUE(overlay.Show("123456"));
        const platform::WindowId first = overlay.Window();
        ASSERT_TRUE(overlay.Show("654321"));  // replaces it
        EXPECT_FALSE(wm->IsAlive(first));
        EXPECT_EQ(wm->FindTopLevel(kOverlayClass, ""), overlay.Window());
        // In the corner, at least 340 x 58 and as wide as its texts need.
        const std::optional<platform::Rect> place = wm->GetRect(overlay.Window());
        ASSERT_TRUE(place);
        EXPECT_EQ(*place, platform::Rect::FromXywh(0, 0, overlay.Size().width, kOverlayHeight));
        EXPECT_GE(place->Width(), kOverlayWidth);
        EXPECT_TRUE(wm->IsVisible(overlay.Window()));
        // It redraws on its own timer and shows its code.
        clock.Advance(50);
        wm->PumpPending(platform::PumpKind::kAll);
        const auto* state = headless->State(overlay.Window());
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->spec.topmost);
        ASSERT_NE(state->presented, nullptr);
        EXPECT_EQ(overlay.Code(), "654321");
        EXPECT_EQ(overlay.Hide(), 1);
        EXPECT_FALSE(wm->FindTopLevel(kOverlayClass, ""));
    }
}

// The overlay's semi-bold face at `pixels`.
platform::TextStyle OverlayFont(int pixels) {
    platform::TextStyle style;
    style.family = "Arial";
    style.weight = 600;
    style.pixelSize = pixels;
    return style;
}

// In every language the overlay is as wide as its label and the code need:
// the code's last digit is drawn whole, the columns at the right edge stay
// black (a box too small cuts the code there).
TEST(LoginCodeOverlay, TheWholeCodeShowsInEveryLanguage) {
    ASSERT_TRUE(appres::Translator::BindCatalogs(testsupport::CatalogFolder()));
    platform::FakeClock clock{1000};
    auto backend = std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 1024, 768});
    platform::HeadlessBackend* headless = backend.get();
    auto wm = platform::WindowManager::Create(std::move(backend), &clock);
    ASSERT_NE(wm, nullptr);
    for (const appres::LanguageEntry& language : appres::LanguageTable()) {
        SCOPED_TRACE(language.code);
        appres::Translator::SelectLanguage(language.code);
        LoginCodeOverlay overlay(*wm);
        ASSERT_TRUE(overlay.Show("224719"));
        clock.Advance(50);
        wm->PumpPending(platform::PumpKind::kAll);
        const auto* state = headless->State(overlay.Window());
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->presented, nullptr);
        const platform::Surface& shown = *state->presented;
        const std::optional<platform::Rect> place = wm->GetRect(overlay.Window());
        ASSERT_TRUE(place);
        EXPECT_EQ(shown.Width(), place->Width());
        EXPECT_GE(place->Width(), kOverlayWidth);
        int inkRight = -1;
        for (int y = 0; y < shown.Height(); ++y) {
            for (int x = 0; x < shown.Width(); ++x) {
                if ((shown.PixelAt(x, y).value & 0xFFFFFFu) != 0) {
                    inkRight = std::max(inkRight, x);
                }
            }
        }
        EXPECT_LT(inkRight, shown.Width() - kOverlayEndMargin / 2)
            << "the code runs into the right edge of " << shown.Width();
        // The ink reaches past the label by (nearly) the code's width.
        const std::string label =
            " " + appres::Translator::Translate(std::string_view("LOGIN CODE:")) + " ";
        const int labelWidth =
            platform::MeasureText(label, OverlayFont(OverlayLabelHeight(96))).width;
        const int codeWidth =
            platform::MeasureText("224719", OverlayFont(OverlayCodeHeight(96))).width;
        EXPECT_GE(inkRight, labelWidth + codeWidth * 9 / 10);
        EXPECT_EQ(overlay.Hide(), 1);
    }
    appres::Translator::SelectLanguage("");
}

TEST(WindowResize, BottomEdgeStepsWithinTheLimits) {
    ResizeInput in;
    in.left = 100;
    in.right = 626;
    in.top = 50;
    in.pointerX = 300;
    const struct {
        int height;
        int below;  // pointer distance below the bottom edge
        bool locked;
        int expected;
    } rows[] = {
        {366, 100, false, 386}, {386, 100, false, 406}, {406, 100, false, 406},
        {366, 10, false, 366},  {366, -11, false, 346}, {226, -50, false, 206},
        {206, -50, false, 206}, {366, 100, true, 366},
    };
    for (const auto& row : rows) {
        in.height = row.height;
        in.pointerY = in.top + row.height + row.below;
        in.locked = row.locked;
        EXPECT_EQ(ResizeByBottomEdge(in), row.expected) << row.height << " " << row.below;
    }
    in.height = 366;
    in.pointerY = in.top + 466;
    in.pointerX = in.left + 5;  // not inside the side edges
    EXPECT_EQ(ResizeByBottomEdge(in), 366);
}

}  // namespace
}  // namespace pemuapp
