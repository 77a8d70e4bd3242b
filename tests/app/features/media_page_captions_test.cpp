// The media page in every language catalogue, at the font its controls
// use: every label, button and check box caption fits the room it is drawn
// in (a button's caption is never cut to "…").
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/features/client_rows.h"
#include "app/features/media_page.h"
#include "app/features/media_playback.h"
#include "app/res/language_table.h"
#include "app/res/translator.h"
#include "platform/controls/button.h"
#include "platform/controls/control_set.h"
#include "platform/draw/text_layout.h"
#include "platform/fake_clock.h"
#include "platform/window/headless_backend.h"
#include "platform/window/window_manager.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/support/SkinFolders.h"

namespace mediapagetest {
namespace {

TEST(MediaPageCaptions, EveryCaptionFitsItsControlInEveryCatalogue) {
    // The catalogues must be bound before SelectLanguage can switch between them.
    ASSERT_TRUE(appres::Translator::BindCatalogs(testsupport::CatalogFolder()));
    platform::FakeClock clock{1000};
    // A headless 1024x768 backend and a fake clock starting at 1000 give a window manager without
    // any display.
    auto wm = platform::WindowManager::Create(
        std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 1024, 768}), &clock);
    ASSERT_NE(wm, nullptr);
    featuretest::FakeFeatureHost host;
    pemuapp::ClientRows rows([] { return std::vector<pemuapp::ClientRows::Receiver>{}; });
    // The rows list no receivers and the media source provider returns null, which is enough for
    // the page to build its controls.
    pemuapp::MediaPlayback media(host, host, rows, [] { return nullptr; });
    for (const appres::LanguageEntry& language : appres::LanguageTable()) {
        appres::Translator::SelectLanguage(language.code);
        // The page is built anew for each language, so its controls take that catalogue's
        // captions.
        pemuapp::MediaPage page(*wm, media, rows);
        ASSERT_TRUE(page.Show({}));
        size_t captions = 0;
        for (platform::Control* control : page.Controls()->Controls()) {
            const std::string text = control->Text();
            // Only buttons and static labels with text are measured; every other control is
            // skipped.
            if (text.empty() || (control->Kind() != platform::ControlKind::kButton &&
                                 control->Kind() != platform::ControlKind::kStatic)) {
                continue;
            }
            platform::Rect room = control->GetRect();
            if (auto* button = dynamic_cast<platform::Button*>(control)) {
                // A button's caption is held against its CaptionBox, the part of the rectangle
                // left for text. A caption wider than that box would be cut to "…".
                room = button->CaptionBox(room);
            }
            // Each caption is measured in the style of its own control's font.
            const platform::Size size = platform::MeasureText(text, control->Font().Style());
            EXPECT_LE(size.width, room.Width())
                << language.code << " \"" << text << "\" in " << room.Width() << " px";
            EXPECT_LE(size.height, room.Height()) << language.code << " \"" << text << "\"";
            ++captions;
        }
        // Each language must yield at least 10 captions, so a page that showed few controls would
        // fail instead of passing with nothing checked.
        EXPECT_GE(captions, 10u) << language.code;
    }
    // The language is reset to empty so that later tests in the process do not inherit the last
    // catalogue.
    appres::Translator::SelectLanguage("");
}

}  // namespace
}  // namespace mediapagetest
