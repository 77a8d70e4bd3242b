// The common dialog's window on the headless backend: placement, the built
// elements, drawing, keys, clicks, timers on the fake clock, the language
// menu and events from other threads.
#include <arpa/inet.h>

#include <algorithm>
#include <thread>

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/image_list.h"
#include "platform/controls/list_control.h"
#include "platform/log.h"
#include "platform/window/window_limits.h"
#include "tests/support/SkinFolders.h"
#include "tests/ui/dialogs/caption_check.h"
#include "tests/ui/dialogs/common_dialog_test_support.h"
#include "ui/dialogs/common_element_builder.h"
#include "ui/dialogs/common_layout_tables.h"
#include "ui/widgets/language_menu_hook.h"
#include "ui/widgets/qk_text.h"
#include "ui/widgets/widget_events.h"
#include "vrxclientsdk/VRXClient/senderserver/SenderServer.h"

namespace dialogtest {
namespace {

using platform::Argb;
using platform::Key;
using ui::CommonDialogWindow;
using ui::CQKCommonDlg;

constexpr Argb kBlue = platform::ToArgb(platform::ColorRef(0xBC6B1A));
constexpr Argb kFrame = platform::ToArgb(platform::ColorRef(0xA97300));

TEST_F(CommonDialogTest, MessageBoxIsAPemuCommonWindowCentredAt340x128AndOkEndsIt) {
    CQKCommonDlg& d = Dialog(10);
    d.SetTitleText("Warning");
    d.SetMessageText("Something happened.");
    CommonDialogWindow& w = Open(d);
    EXPECT_EQ(wm->ClassName(w.Window()), "PEMU_COMMON");
    EXPECT_EQ(wm->Title(w.Window()), "Pemu");
    // Made at 453 x 148, shown at 340 x 128 on the middle of the screen.
    EXPECT_EQ(*wm->ScreenRect(w.Window()),
              Rect::FromXywh((1024 - 340) / 2, (768 - 128) / 2, 340, 128));
    EXPECT_TRUE(headless->State(w.Window())->spec.topmost ||
                headless->StackingOrder().back() == w.Window());
    EXPECT_EQ(w.FindWidget(10214)->Caption(), "Warning");
    EXPECT_EQ(w.FindWidget(10215)->Caption(), "Something happened.");

    ClickWidget(w, 10218);
    ASSERT_TRUE(w.Ended());
    EXPECT_EQ(*w.EndResult(), ui::kIdOk);
    EXPECT_EQ(w.ResultCode(), 1);
}

TEST_F(CommonDialogTest, BackBufferIsMadeOnceAndWidgetsAreListedInTableOrder) {
    CommonDialogWindow& w = Open(29);
    platform::Surface* back = w.BackBuffer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 614);
    EXPECT_EQ(back->Height(), 400);
    EXPECT_TRUE(w.Create());  // initialising again keeps the buffer
    EXPECT_EQ(w.BackBuffer(), back);
    // Skinned records become widgets; the edit is a standard control.
    std::vector<ui::LayoutElement> table;
    ASSERT_TRUE(ui::GetLayoutTable(29, table));
    std::erase_if(table,
                  [](const ui::LayoutElement& e) { return !e.ClassName().starts_with("CQK"); });
    ASSERT_EQ(w.Widgets().size(), table.size());
    for (size_t i = 0; i < table.size() && i < w.Widgets().size(); ++i) {
        EXPECT_EQ(w.Widgets()[i]->ControlId(), table[i].id) << i;
    }
    // A record with shown = 0 is listed but its window stays hidden.
    ui::CQKin* play = w.FindWidget(30135);
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->VisibleFlag());
    EXPECT_FALSE(wm->IsVisible(play->Window()));
}

TEST_F(CommonDialogTest, TypesWithoutElementsBuildNothing) {
    for (int type : {3, 11, 36}) {
        CommonDialogWindow& w = Open(type);
        EXPECT_TRUE(w.Widgets().empty()) << type;
    }
}

TEST_F(CommonDialogTest, StripButtonsAreOneFrameWide) {
    CommonDialogWindow& ap = Open(1);
    // A 288-pixel PNG strip of 4 frames.
    EXPECT_EQ(ap.FindWidget(10261)->GetRect().Width(), 72);
    // The profile pages' bitmap strips hold one frame's width in the record
    // already; other bitmap strips hold the whole strip.
    CommonDialogWindow& profiles = Open(13);
    EXPECT_EQ(profiles.FindWidget(10269)->GetRect().Width(), 27);
    CommonDialogWindow& search = Open(28);
    EXPECT_EQ(search.FindWidget(30127)->GetRect().Width(), 85);
    EXPECT_EQ(search.FindWidget(30128)->GetRect().Width(), 85);
    CommonDialogWindow& notice = Open(38);
    EXPECT_EQ(notice.FindWidget(10379)->GetRect().Width(), 13);
}

TEST_F(CommonDialogTest, PasswordFieldsTakeTheEditFontAndTheFirstStartPageDropsTheFrame) {
    // type -> frame, mask, limit of the PASSWORD edit (1005)
    const struct {
        int type;
        bool border;
        char32_t mask;
        size_t limit;
    } cases[] = {{30, true, U'*', 0}, {35, false, U'\u25CF', 6}, {31, true, U'\u25CF', 6}};
    for (const auto& c : cases) {
        CommonDialogWindow& w = Open(c.type);
        auto* edit = dynamic_cast<platform::Edit*>(w.FindControl(1005));
        ASSERT_NE(edit, nullptr) << c.type;
        EXPECT_EQ(edit->HasBorder(), c.border) << c.type;
        EXPECT_EQ(edit->Mask(), std::optional<char32_t>(c.mask)) << c.type;
        if (c.limit != 0) {
            EXPECT_EQ(edit->Limit(), c.limit) << c.type;
        }
        EXPECT_EQ(edit->Font().family, "Futura-Book") << c.type;
        EXPECT_EQ(edit->Font().PixelSize(), 20) << c.type;
        wm->Destroy(w.Window());
        Pump();
    }
}

// A widget host on an open dialog's window that records every text asked
// for and makes "Cancel" long.
class RecordingTextHost final : public ui::WidgetHost {
public:
    explicit RecordingTextHost(CommonDialogWindow& on) : m_on(on) {}
    platform::WindowId Window() const override { return m_on.Window(); }
    platform::Surface* BackBuffer() override { return m_on.BackBuffer(); }
    platform::ControlSet* Controls() override { return nullptr; }
    ui::SkinImages* Skin() override { return m_on.Skin(); }
    std::string TranslateText(std::string_view english) override {
        asked.emplace_back(english);
        return english == "Cancel" ? "Abbrechen und verwerfen" : std::string(english);
    }
    std::vector<std::string> asked;

private:
    CommonDialogWindow& m_on;
};

TEST_F(CommonDialogTest, BuilderSkipsUnknownClassesLooksUpNoEmptyCaptionAndWidensALongCancel) {
    CQKCommonDlg& d = Dialog(14);
    CommonDialogWindow& page = Open(d);
    std::vector<ui::LayoutElement> table;
    ASSERT_TRUE(ui::GetLayoutTable(14, table));
    // The cancel button and the key label without its caption.
    std::vector<ui::LayoutElement> picked;
    for (const ui::LayoutElement& e : table) {
        if (e.id == 10253 || e.id == 10251) {
            picked.push_back(e);
        }
    }
    ASSERT_EQ(picked.size(), 2u);
    for (ui::LayoutElement& e : picked) {
        if (e.id == 10251) {
            std::fill(std::begin(e.text), std::end(e.text), u'\0');
        }
    }
    ui::LayoutElement unknown = picked[0];
    std::copy_n(u"CQKGauge", 9, unknown.className);
    unknown.id = 40001;
    picked.insert(picked.begin(), unknown);

    RecordingTextHost host(page);
    std::vector<ui::WidgetPtr<>> widgets;
    ui::CommonBuildContext ctx{d, host, nullptr, widgets, ""};
    ui::BuildLayoutElements(ctx, picked);
    ASSERT_EQ(widgets.size(), 2u);  // the unknown class made nothing
    for (const std::string& text : host.asked) {
        EXPECT_FALSE(text.empty());
    }
    // A cancel caption over 11 characters takes the wide picture, 112 wide.
    ui::CQKin* cancel = widgets[0]->ControlId() == 10253 ? widgets[0].get() : widgets[1].get();
    EXPECT_EQ(cancel->Caption(), "Abbrechen und verwerfen");
    EXPECT_EQ(cancel->GetRect().Width(), 112);
    EXPECT_TRUE(cancel->PngFlag());  // the wide picture is a PNG strip
}

TEST_F(CommonDialogTest, ProfilePageHidesTheDefaultCodeAndMarksAnExistingNetwork) {
    CQKCommonDlg& d = Dialog(7);
    d.CurrentProfile().loginCode = "6049";
    d.CurrentProfile().userName = "someone";
    CommonDialogWindow& w = Open(d);
    auto edit = [&](const char* name) -> platform::Edit* {
        std::vector<ui::LayoutElement> table;
        ui::GetLayoutTable(7, table);
        for (const ui::LayoutElement& e : table) {
            if (e.Name() == name) {
                return dynamic_cast<platform::Edit*>(w.FindControl(e.id));
            }
        }
        return nullptr;
    };
    ASSERT_NE(edit("PROFILE_LOGINCODE"), nullptr);
    EXPECT_EQ(edit("PROFILE_LOGINCODE")->Text(), "****");
    EXPECT_EQ(edit("PROFILE_LOGINCODE")->Limit(), 4u);
    ASSERT_NE(edit("PROFILE_AP"), nullptr);
    EXPECT_EQ(edit("PROFILE_AP")->Text(), "<<Existing Network>>");
    EXPECT_FALSE(edit("PROFILE_AP")->IsEnabled());
    EXPECT_EQ(edit("PROFILE_AP")->Limit(), 32u);
    EXPECT_EQ(edit("PROFILE_USERNAME")->Text(), "someone");
    EXPECT_EQ(edit("PROFILE_USERNAME")->Limit(), 12u);
}

TEST_F(CommonDialogTest, ReceiverListHasTheAddressInColumnZeroAndTheFirstRowSelected) {
    CQKCommonDlg& d = Dialog(2);
    d.Receivers() = {{"Room A", "10.0.0.5"}, {"Room B", "10.0.0.6"}};
    CommonDialogWindow& w = Open(d);
    auto* list = dynamic_cast<platform::ListControl*>(w.FindControl(1009));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ColumnCount(), 2);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Cell(0, 0), "10.0.0.5");
    EXPECT_EQ(list->Cell(0, 1), "Room A");
    EXPECT_EQ(list->Selected(), 0);
    // Connect takes the selected row.
    ClickWidget(w, 10020);
    EXPECT_EQ(d.SelectedRow(), 0);
    EXPECT_EQ(w.EndResult(), std::optional<int>(ui::kIdOk));
}

TEST_F(CommonDialogTest, AccessPointRowsShowTheirBarsAndWhetherTheyAskForAKey) {
    CQKCommonDlg& d = Dialog(1);
    // signal, authentication -> picture: bars 0..4 (each step's upper bound
    // inclusive), plus 5 when open (1); an unknown value is not open.
    const struct {
        const char* ssid;
        int signal, authentication, picture;
    } cases[] = {{"wpa2-full", 100, 6, 4},
                 {"wpa-79", 79, 3, 3},
                 {"wep-none", 0, 0, 0},
                 {"open-20", 20, 1, 5},
                 {"unknown-95", 95, -1, 4}};
    for (const auto& c : cases) {
        d.AllAccessPoints().push_back({c.ssid, "", c.signal, c.authentication});
    }
    CommonDialogWindow& w = Open(d);
    auto* list = static_cast<platform::ListControl*>(w.FindControl(1009));
    ASSERT_NE(list->GetImageList(), nullptr);
    EXPECT_EQ(list->GetImageList()->Count(), 10);
    ASSERT_EQ(list->RowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(list->RowImage(row), cases[row].picture) << cases[row].ssid;
    }
    // The SSIDs show: dark text on the light rows (the same list without
    // rows has only its header's text).
    auto darkPixels = [this](CommonDialogWindow& page) {
        wm->Invalidate(page.Window());
        Pump();
        const platform::Surface* shown = headless->State(page.Window())->presented.get();
        const platform::Rect r = page.FindControl(1009)->BoundsInTopLevel();
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left + 20; x < r.right - 20; ++x) {
                dark += (shown->PixelAt(x, y).value & 0xFF) < 0x60;
            }
        }
        return dark;
    };
    EXPECT_GT(darkPixels(w), darkPixels(Open(1)) + 100);
}

TEST_F(CommonDialogTest, OpenDialogsRereadTheirTextsWhenTheLanguageChanges) {
    using appres::Translator;
    ASSERT_TRUE(Translator::BindCatalogs(testsupport::CatalogFolder()));
    CQKCommonDlg& d = Dialog(4);
    d.SetChosenAuthentication(6);
    CommonDialogWindow& security = Open(d);
    CQKCommonDlg& r = Dialog(2);
    r.Receivers().push_back({"Room A", "10.0.0.5"});
    CommonDialogWindow& receivers = Open(r);
    // A caption the page code set is the page's: it stays.
    security.FindWidget(10264)->SetCaption("Again:");

    Translator::SelectLanguage("qps_PLOC");
    EXPECT_EQ(wm->Title(security.Window()), Translator::Translate("Pemu"));
    EXPECT_NE(Translator::Translate("Pemu"), "Pemu");
    EXPECT_EQ(security.FindWidget(10256)->Caption(), Translator::Translate("Network Security"));
    EXPECT_EQ(security.FindWidget(10257)->Caption(),
              ui::FillFirstPlaceholder(Translator::LoadString(65259), "WPA2"));
    EXPECT_EQ(security.FindWidget(10266)->Caption(), Translator::Translate("OK"));
    EXPECT_EQ(security.FindWidget(10264)->Caption(), "Again:");
    EXPECT_EQ(security.FindControl(10328)->Text(), Translator::Translate("Hide characters"));
    auto* list = static_cast<platform::ListControl*>(receivers.FindControl(1009));
    EXPECT_EQ(list->ColumnTitle(0), Translator::LoadString(65264));
    EXPECT_EQ(list->ColumnTitle(1), Translator::LoadString(65265));
    EXPECT_EQ(list->Cell(0, 1), "Room A");

    // And back: the English texts again.
    Translator::SelectLanguage("");
    EXPECT_EQ(security.FindWidget(10256)->Caption(), "Network Security");
    EXPECT_EQ(security.FindWidget(10257)->Caption(), "Please enter the WPA2 Key");
    EXPECT_EQ(list->ColumnTitle(0), "IP Address");
    // A window that is gone hears nothing more.
    windows.clear();
    Translator::SelectLanguage("qps_PLOC");
}

TEST_F(CommonDialogTest, SecurityPageNamesTheKeyWithoutFormattingTheCatalogText) {
    CQKCommonDlg& d = Dialog(4);
    d.SetChosenAuthentication(6);
    CommonDialogWindow& w = Open(d);
    EXPECT_EQ(w.FindWidget(10257)->Caption(), "Please enter the WPA2 Key");
    EXPECT_EQ(w.FindWidget(10263)->Caption(), "WPA2 Key:");
}

TEST_F(CommonDialogTest, RussianCatalogueWidensTheConfirmButtonButNotTheCancelPicture) {
    ASSERT_TRUE(appres::Translator::BindCatalogs(testsupport::CatalogFolder()));
    CommonDialogWindow& english = Open(31);
    const Rect plain = english.FindWidget(10203)->GetRect();
    appres::Translator::SelectLanguage("ru_RU");
    CommonDialogWindow& russian = Open(31);
    const Rect wide = russian.FindWidget(10203)->GetRect();
    EXPECT_EQ(wide.left, plain.left - 30);
    EXPECT_EQ(wide.Width(), plain.Width() + 30);
    // The prompt that was open when the language changed widened too, and
    // narrows again with English.
    EXPECT_EQ(english.FindWidget(10203)->GetRect(), wide);
    appres::Translator::SelectLanguage("");
    EXPECT_EQ(russian.FindWidget(10203)->GetRect(), plain);
    appres::Translator::SelectLanguage("ru_RU");
    // "Cancel" in Russian is 6 characters (12 bytes): the normal picture.
    CommonDialogWindow& profile = Open(14);
    ui::CQKin* cancel = profile.FindWidget(10253);
    EXPECT_EQ(cancel->GetRect().Width(), 72);
}

TEST_F(CommonDialogTest, DrawnOutlinesLinesFramesAndTheVolumeBarWidth) {
    CommonDialogWindow& menu = Open(39);
    const Rect bg = menu.FindWidget(20237)->GetRect();
    EXPECT_EQ(menu.BackBuffer()->PixelAt(bg.left, bg.top + 50), kBlue);
    EXPECT_EQ(menu.BackBuffer()->PixelAt(bg.right - 1, bg.top + 50), kBlue);
    EXPECT_EQ(menu.BackBuffer()->PixelAt(bg.left + 50, bg.bottom - 1), kBlue);
    wm->Destroy(menu.Window());
    Pump();

    CQKCommonDlg& d = Dialog(33);
    d.SetVolume(20);
    CommonDialogWindow& audio = Open(d);
    const Rect line = audio.FindWidget(30190)->GetRect();
    EXPECT_EQ(audio.BackBuffer()->PixelAt(line.left + 10, line.top), kBlue);
    // The volume page's title image has the frame; the prompts' have none.
    const Rect title = audio.FindWidget(10374)->GetRect();
    EXPECT_EQ(audio.BackBuffer()->PixelAt(title.left + 2, title.top + 60), kFrame);
    CommonDialogWindow& prompt = Open(6);
    const Rect promptTitle = prompt.FindWidget(10188)->GetRect();
    EXPECT_NE(prompt.BackBuffer()->PixelAt(promptTitle.left + 2, promptTitle.top + 60), kFrame);

    // The highlight covers the bar up to volume + 3 only.
    const Rect bar = audio.FindWidget(30194)->GetRect();
    ui::CQKin* highlight = audio.FindWidget(30194);
    highlight->SetVisibleFlag(true);
    audio.BackBuffer()->Clear(Argb(0xFF00FF00));
    audio.DrawElements();
    const Argb inside = audio.BackBuffer()->PixelAt(bar.left + 10, bar.top + 6);
    d.SetVolume(150);
    audio.BackBuffer()->Clear(Argb(0xFF00FF00));
    audio.DrawElements();
    // With volume 150 the highlight reaches 141 at most; at 20 it stops at 23.
    EXPECT_EQ(audio.BackBuffer()->PixelAt(bar.left + 30, bar.top + 6), inside);
    EXPECT_NE(audio.BackBuffer()->PixelAt(bar.left + 145, bar.top + 6), inside);
    d.SetVolume(20);
    audio.BackBuffer()->Clear(Argb(0xFF00FF00));
    audio.DrawElements();
    // (Past the knob, which now stands at the volume.)
    EXPECT_NE(audio.BackBuffer()->PixelAt(bar.left + 40, bar.top + 6), inside);
}

TEST_F(CommonDialogTest, EnterAndEscapeByType) {
    CommonDialogWindow& box = Open(10);
    Key(Key::kReturn);
    EXPECT_EQ(box.EndResult(), std::optional<int>(ui::kIdCancel));
    EXPECT_EQ(box.ResultCode(), 1);
    wm->Destroy(box.Window());

    // (Escape on the search page is its close button:
    // common_dialog_keys_test.cpp.)

    CommonDialogWindow& prompt = Open(20);
    Key(Key::kEscape);
    EXPECT_EQ(prompt.EndResult(), std::optional<int>(ui::kIdCancel));
}

TEST_F(CommonDialogTest, SecurityKeyCheckBoxesBeepsOrAccepts) {
    CQKCommonDlg& d = Dialog(4);
    CommonDialogWindow& w = Open(d);
    auto* key = dynamic_cast<platform::Edit*>(w.FindControl(1012));
    auto* again = dynamic_cast<platform::Edit*>(w.FindControl(1013));
    ASSERT_TRUE(key && again);
    key->SetText("abcdefgh");
    again->SetText("abcdefgX");
    Key(Key::kReturn);
    ASSERT_EQ(runner.Records().size(), 1u);
    EXPECT_EQ(runner.Records()[0].type, 10);
    EXPECT_FALSE(w.Ended());
    again->SetText("abcdefg");
    key->SetText("abcdefg");  // 7 characters
    Key(Key::kReturn);
    EXPECT_EQ(headless->BellCount(), 1);
    EXPECT_FALSE(w.Ended());
    key->SetText("abcde");
    again->SetText("abcde");
    Key(Key::kReturn);
    EXPECT_EQ(w.EndResult(), std::optional<int>(ui::kIdOk));
    EXPECT_EQ(d.GetEnteredKey(), "abcde");
}

// The profile security page's key edits are 1005 and 1010: OK and Enter take
// any key both agree on (no length rule); keys that differ are said to be
// "not identical" (the network security page's words) and the page stays.
TEST_F(CommonDialogTest, ProfileKeyPageConfirmsAKeyBothEditsAgreeOn) {
    struct Case {
        const char* key;
        const char* again;
        bool byEnter;
        bool confirmed;
    };
    const Case cases[] = {
        {"wpa-home-key", "wpa-home-key", false, true},
        {"wpa-home-key", "wpa-home-key", true, true},
        {"short", "short", false, true},
        {"", "", true, true},
        {"wpa-home-key", "wpa-home-kex", false, false},
        {"wpa-home-key", "", true, false},
    };
    size_t boxes = 0;
    for (const Case& c : cases) {
        CQKCommonDlg& d = Dialog(14);
        d.CurrentProfile().key = "old";
        CommonDialogWindow& w = Open(d);
        auto* key = dynamic_cast<platform::Edit*>(w.FindControl(1005));
        auto* again = dynamic_cast<platform::Edit*>(w.FindControl(1010));
        ASSERT_TRUE(key && again);
        key->SetText(c.key);
        again->SetText(c.again);
        if (c.byEnter) {
            Key(Key::kReturn);
        } else {
            ClickWidget(w, 10248);
        }
        const std::string what = std::string(c.key) + "/" + c.again;
        if (c.confirmed) {
            EXPECT_EQ(w.EndResult(), std::optional<int>(ui::kIdOk)) << what;
            EXPECT_EQ(d.CurrentProfile().key, c.key) << what;
        } else {
            EXPECT_FALSE(w.Ended()) << what;
            EXPECT_EQ(d.CurrentProfile().key, "old") << what;
            ASSERT_EQ(runner.Records().size(), ++boxes) << what;
            EXPECT_EQ(runner.Records().back().type, 10) << what;
            EXPECT_EQ(runner.Records().back().text,
                      "The security keys entered are not identical. Please check again.")
                << what;
        }
        EXPECT_EQ(runner.Records().size(), boxes) << what;
        EXPECT_EQ(headless->BellCount(), 0) << what;
        if (!w.Ended()) {
            wm->Destroy(w.Window());
            Pump();
        }
    }
    // The profile manager's OK has the same id: it confirms, with no word.
    CommonDialogWindow& manager = Open(13);
    ClickWidget(manager, 10248);
    EXPECT_EQ(manager.EndResult(), std::optional<int>(ui::kIdOk));
    EXPECT_EQ(headless->BellCount(), 0);
    EXPECT_EQ(runner.Records().size(), boxes);
}

// The box that sets this sender's own code has a title of its own, in every
// language: not the words of the prompt for a receiver's code.
TEST_F(CommonDialogTest, OwnCodeBoxIsTitledApartFromTheReceiversPrompt) {
    using appres::Translator;
    ASSERT_TRUE(Translator::BindCatalogs(testsupport::CatalogFolder()));
    CommonDialogWindow& own = Open(31);
    CommonDialogWindow& prompt = Open(30);
    EXPECT_EQ(own.FindWidget(10199)->Caption(), "Set Login Code");
    EXPECT_EQ(prompt.FindWidget(10199)->Caption(), "Enter Password");
    for (const char* language : {"de_DE", "es_ES", "fr_FR", "it_IT", "ja_JA", "ko_KO", "pt_BR",
                                 "ru_RU", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(language);
        Translator::SelectLanguage(language);
        const std::string title = own.FindWidget(10199)->Caption();
        EXPECT_NE(title, "Set Login Code") << "left in English";
        EXPECT_NE(title, prompt.FindWidget(10199)->Caption());
    }
}

// The key box opens with its keys hidden and "Hide characters" checked; each
// click of the check box then shows or hides both keys as its mark says.
TEST_F(CommonDialogTest, HideCharactersStartsCheckedAndTheKeysFollowItsMark) {
    CommonDialogWindow& w = Open(4);
    auto* check = dynamic_cast<platform::Button*>(w.FindControl(10328));
    auto* key = dynamic_cast<platform::Edit*>(w.FindControl(1012));
    auto* again = dynamic_cast<platform::Edit*>(w.FindControl(1013));
    ASSERT_TRUE(check && key && again);
    auto masked = [&] { return key->Mask().has_value() && again->Mask().has_value(); };
    auto plain = [&] { return !key->Mask().has_value() && !again->Mask().has_value(); };
    EXPECT_TRUE(check->IsChecked());
    EXPECT_TRUE(masked());
    const Rect r = *wm->ScreenRect(check->Window());
    const Point box{r.left + 6, (r.top + r.bottom) / 2};
    for (bool checkedAfter : {false, true, false}) {
        headless->MoveMouse(box);
        Pump();
        headless->Click(platform::MouseButton::kLeft, box);
        Pump();
        EXPECT_EQ(check->IsChecked(), checkedAfter);
        EXPECT_TRUE(checkedAfter ? masked() : plain()) << checkedAfter;
    }
}

// A key stored for the network shows in both key fields as the mask its
// creator hands in; without one they start empty.
TEST_F(CommonDialogTest, TheKeyBoxShowsTheMaskOfAStoredKey) {
    for (const std::string mask : {"********", ""}) {
        CQKCommonDlg& d = Dialog(4);
        d.SetInitialText(mask);
        CommonDialogWindow& w = Open(d);
        for (uint32_t id : {1012u, 1013u}) {
            ASSERT_TRUE(w.FindControl(id)) << id;
            EXPECT_EQ(w.FindControl(id)->Text(), mask) << id;
        }
    }
}

// The volume page: the knob stands where the volume is (its layout place
// plus the volume, at most 138 to the right), and a drag moves the volume
// the way the knob goes.
TEST_F(CommonDialogTest, VolumeKnobStandsAtTheVolumeAndADragMovesItFromThere) {
    const std::pair<int, int> cases[] = {{0, 60}, {50, 110}, {138, 198}, {157, 198}};
    for (auto [volume, left] : cases) {
        CQKCommonDlg& d = Dialog(33);
        d.SetVolume(volume);
        CommonDialogWindow& w = Open(d);
        EXPECT_EQ(w.FindWidget(30195)->GetRect().left, left) << volume;
        wm->Destroy(w.Window());
        Pump();
    }
    CQKCommonDlg& d = Dialog(33);
    d.SetVolume(50);
    CommonDialogWindow& w = Open(d);
    // The knob's upper half: the "Turn off audio" text's box lies over its lower half.
    const Rect knob = w.FindWidget(30195)->GetRect();
    const Point p = *wm->ClientToScreen(w.Window(), {knob.left + 6, knob.top + 3});
    headless->MoveMouse(p);
    Pump();
    headless->PressButton(platform::MouseButton::kLeft, p);
    Pump();
    headless->MoveMouse({p.x + 20, p.y});
    Pump();
    headless->ReleaseButton(platform::MouseButton::kLeft, {p.x + 20, p.y});
    Pump();
    EXPECT_EQ(d.Volume(), 70);
    EXPECT_EQ(w.FindWidget(30195)->GetRect().left, 130);
}

// "Turn off audio" and "Frame Sync" show 5218 while checked (audio off,
// vertical sync on) and 5217 otherwise, at opening and after every click.
TEST_F(CommonDialogTest, VolumePageCheckBoxesShowTheirState) {
    for (bool audioOff : {false, true}) {
        for (bool vsyncOff : {false, true}) {
            SCOPED_TRACE(std::string("audio off ") + (audioOff ? "yes" : "no") + ", vsync off " +
                         (vsyncOff ? "yes" : "no"));
            CQKCommonDlg& d = Dialog(33);
            d.SetVolume(40);
            d.SetTurnOffAudio(audioOff);
            d.SetTurnOffVsync(vsyncOff);
            CommonDialogWindow& w = Open(d);
            auto picture = [&](uint32_t id) { return w.FindWidget(id)->PngHolder().ResourceId(); };
            EXPECT_EQ(picture(30188), audioOff ? 5218 : 5217);
            EXPECT_EQ(picture(30226), vsyncOff ? 5217 : 5218);
            ClickWidget(w, 30188);
            EXPECT_EQ(d.TurnOffAudio(), !audioOff);
            EXPECT_EQ(picture(30188), audioOff ? 5217 : 5218);
            ClickWidget(w, 30226);
            EXPECT_EQ(d.TurnOffVsync(), !vsyncOff);
            EXPECT_EQ(picture(30226), vsyncOff ? 5218 : 5217);
            wm->Destroy(w.Window());
            Pump();
        }
    }
}

// "Auto Reconnecting" is drawn in its heavy weight (900): more ink than
// the same caption at the regular weight.
TEST_F(CommonDialogTest, TheReconnectTitleIsDrawnHeavy) {
    CommonDialogWindow& w = Open(16);
    auto* title = dynamic_cast<ui::CQKText*>(w.FindWidget(10276));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Weight(), 900);
    const std::string caption = title->Caption();
    const Rect r = title->VisibleArea();
    auto render = [&](const std::string& text, int weight) {
        title->SetCaption(text);
        title->SetWeight(weight);
        w.DrawElements();
        std::vector<Argb> pixels;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                pixels.push_back(w.BackBuffer()->PixelAt(x, y));
            }
        }
        return pixels;
    };
    const std::vector<Argb> blank = render("", 900);
    auto ink = [&](const std::vector<Argb>& drawn) {
        int n = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            n += drawn[i] != blank[i] ? 1 : 0;
        }
        return n;
    };
    const int regular = ink(render(caption, 400));
    const int heavy = ink(render(caption, 900));
    EXPECT_GT(regular, 0);
    EXPECT_GT(heavy, regular + regular / 10) << "regular " << regular << ", heavy " << heavy;
}

// The titles on the dark title bars are drawn lighter than the bar (the
// access-point-client page's among them).
TEST_F(CommonDialogTest, TitlesAreLightOnTheirDarkBars) {
    const std::pair<int, uint32_t> titles[] = {{21, 10340}, {13, 10237}, {15, 10237}};
    for (auto [type, id] : titles) {
        CommonDialogWindow& w = Open(type);
        auto* title = dynamic_cast<ui::CQKText*>(w.FindWidget(id));
        ASSERT_NE(title, nullptr) << type;
        const std::string caption = title->Caption();
        ASSERT_FALSE(caption.empty()) << type;
        const Rect r = title->VisibleArea();
        auto render = [&](const std::string& text) {
            title->SetCaption(text);
            w.DrawElements();
            std::vector<Argb> pixels;
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x) {
                    pixels.push_back(w.BackBuffer()->PixelAt(x, y));
                }
            }
            return pixels;
        };
        auto brightness = [](Argb p) {
            return ((p.value >> 16) & 0xFF) + ((p.value >> 8) & 0xFF) + (p.value & 0xFF);
        };
        const std::vector<Argb> bar = render("");
        const std::vector<Argb> text = render(caption);
        int lighter = 0, darker = 0;
        for (size_t i = 0; i < bar.size(); ++i) {
            if (brightness(text[i]) > brightness(bar[i])) {
                ++lighter;
            } else if (brightness(text[i]) < brightness(bar[i])) {
                ++darker;
            }
        }
        EXPECT_GT(lighter, 50) << type;
        EXPECT_LT(darker, lighter / 10) << type;
        wm->Destroy(w.Window());
        Pump();
    }
}

TEST_F(CommonDialogTest, DragMovesMostDialogsButNotThePrompts) {
    // Pressed on the title text, which hands the press to the dialog.
    for (auto [type, title, moves] : {std::tuple{10, 10214u, true}, {6, 10199u, false}}) {
        CommonDialogWindow& w = Open(type);
        const Rect before = *wm->ScreenRect(w.Window());
        const Point p = WidgetPoint(w, title);
        headless->PressButton(platform::MouseButton::kLeft, p);
        Pump();
        headless->MoveMouse({p.x + 40, p.y + 25});
        Pump();
        headless->ReleaseButton(platform::MouseButton::kLeft, {p.x + 40, p.y + 25});
        Pump();
        const Rect after = *wm->ScreenRect(w.Window());
        EXPECT_EQ(after.left - before.left, moves ? 40 : 0) << type;
        EXPECT_EQ(after.top - before.top, moves ? 25 : 0) << type;
        wm->Destroy(w.Window());
        Pump();
    }
}

TEST_F(CommonDialogTest, TimersOnTheFakeClock) {
    // 177: the dock closes itself after 2 s.
    CommonDialogWindow& dock = Open(17);
    clock.Advance(1999);
    Pump();
    EXPECT_FALSE(dock.Ended());
    clock.Advance(1);
    Pump();
    EXPECT_EQ(dock.EndResult(), std::optional<int>(ui::kIdCancel));

    // 252: the dots step every 200 ms, 1 to 4 and round again.
    CommonDialogWindow& search = Open(28);
    std::vector<int> steps;
    for (int i = 0; i < 5; ++i) {
        clock.Advance(200);
        Pump();
        steps.push_back(search.DotStep());
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 1}));
    // 250: one search step a second, then every 5 s while none runs.
    const auto calls = pages.Calls();
    EXPECT_GE(std::count(calls.begin(), calls.end(), "SearchPageClients"), 1);
    wm->Destroy(search.Window());

    // 264: the prompt's edit gets the focus after 200 ms.
    CommonDialogWindow& prompt = Open(32);
    clock.Advance(200);
    Pump();
    EXPECT_EQ(wm->Focus(), prompt.FindControl(1005)->Window());
    wm->Destroy(prompt.Window());

    // 210: the fixed Wi-Fi profile of the network the dialog holds is
    // removed once; a failure is logged.
    CQKCommonDlg& fixed = Dialog(2);
    fixed.SetFixedProfileSsid("Room A");
    CommonDialogWindow& list = Open(fixed);
    wm->SetTimer(list.Window(), ui::kTimerFixedProfile, 100);
    clock.Advance(300);
    Pump();
    EXPECT_EQ(wifi.DeletedProfiles(), (std::vector<std::string>{"Room A"}));
    std::vector<std::string> logged;
    platform::LogSink before =
        platform::SetLogSink([&](platform::LogLevel, std::string_view, std::string_view text) {
            logged.emplace_back(text);
        });
    wifi.SetDeleteFails(true);
    wm->SetTimer(list.Window(), ui::kTimerFixedProfile, 100);
    clock.Advance(100);
    Pump();
    platform::SetLogSink(before);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Room A"), std::string::npos);
    wm->Destroy(list.Window());

    // 266: the language menu closes once another window is active.
    CommonDialogWindow& other = Open(10);
    CommonDialogWindow& menu = Open(39);
    wm->Raise(menu.Window());
    clock.Advance(200);
    Pump();
    EXPECT_FALSE(menu.Ended());
    wm->Raise(other.Window());
    clock.Advance(200);
    Pump();
    EXPECT_EQ(menu.EndResult(), std::optional<int>(ui::kIdCancel));
}

TEST_F(CommonDialogTest, APressInAnotherDialogClosesTheLanguageMenuByItsId) {
    CommonDialogWindow& page = Open(33);
    CommonDialogWindow& menu = Open(39);
    EXPECT_EQ(ui::LanguageMenuHook::OpenMenu(), menu.Window());
    const Rect r = *wm->ScreenRect(page.Window());
    // Beside the menu, on the page's background.
    headless->Click(platform::MouseButton::kLeft, {r.left + 5, r.bottom - 8});
    Pump();
    EXPECT_EQ(menu.EndResult(), std::optional<int>(ui::kIdCancel));
}

// The settings panel says, in the language chosen, that receivers cannot
// connect while no login code is set (the sender does not listen then), and
// stops saying it once its Change Password sets a code.
TEST_F(CommonDialogTest, TheSettingsPanelSaysReceiversNeedALoginCodeWhileThereIsNone) {
    CQKCommonDlg& coded = Dialog(33);
    coded.SetLoginCode("1234");
    CommonDialogWindow& withCode = Open(coded);
    ASSERT_NE(withCode.FindWidget(ui::kNoLoginCodeNoteId), nullptr);
    EXPECT_FALSE(withCode.FindWidget(ui::kNoLoginCodeNoteId)->VisibleFlag());

    CQKCommonDlg& d = Dialog(33);
    CommonDialogWindow& w = Open(d);
    ui::CQKin* note = w.FindWidget(ui::kNoLoginCodeNoteId);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->VisibleFlag());
    EXPECT_EQ(note->Caption(), SenderServer::kNoCodeText);
    // It lies inside the panel, clear of every other element.
    const Rect box = note->GetRect();
    const Rect panel = *wm->GetRect(w.Window());
    EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= panel.Width() &&
                box.bottom <= panel.Height());
    for (const ui::LayoutElement& e : ui::LayoutTableOf(33)) {
        if (e.id != 10374 && e.id != 30193 && e.id != 30194) {  // the ground and the bar
            EXPECT_TRUE(box.Intersect(e.Rect()).IsEmpty()) << e.Name();
        }
    }
    ASSERT_TRUE(appres::Translator::BindCatalogs(testsupport::CatalogFolder()));
    appres::Translator::SelectLanguage("qps_PLOC");
    EXPECT_EQ(note->Caption(), appres::Translator::Translate(SenderServer::kNoCodeText));
    EXPECT_NE(note->Caption(), SenderServer::kNoCodeText);
    appres::Translator::SelectLanguage("");

    runner.ThenType(31, ui::kIdOk,
                    [](ui::ModalDialog& m) { static_cast<CQKCommonDlg&>(m).SetLoginCode("5678"); });
    ClickWidget(w, 20230);
    EXPECT_EQ(d.LoginCode(), "5678");
    EXPECT_FALSE(note->VisibleFlag());
}

TEST_F(CommonDialogTest, LanguageChoiceGoesOnlyToALiveCaller) {
    CQKCommonDlg& d = Dialog(33);
    d.SetLanguage("English");
    CommonDialogWindow& w = Open(d);
    runner.ThenType(39, ui::kIdOk, [](ui::ModalDialog& m) {
        static_cast<CQKCommonDlg&>(m).SetLanguage("German");
    });
    ClickWidget(w, 20236);
    EXPECT_EQ(d.Language(), "German");
    // The live caller's button names the choice; it is applied at CONFIRM.
    EXPECT_EQ(w.FindWidget(20236)->Caption(), "German");
    auto calls = pages.Calls();
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "OnLanguageSelected German"), calls.end());
    ClickWidget(w, 20234);
    calls = pages.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OnLanguageSelected German"), calls.end());

    // The caller's window goes while its menu is open: nothing is posted.
    CQKCommonDlg& gone = Dialog(33);
    CommonDialogWindow& g = Open(gone);
    platform::WindowManager* manager = wm.get();
    const platform::WindowId gw = g.Window();
    runner.ThenType(39, ui::kIdOk, [manager, gw](ui::ModalDialog& m) {
        static_cast<CQKCommonDlg&>(m).SetLanguage("French");
        manager->Destroy(gw);
    });
    const size_t before = pages.Calls().size();
    ClickWidget(g, 20236);
    Pump();
    EXPECT_EQ(pages.Calls().size(), before);
}

TEST_F(CommonDialogTest, ClientEventFromAnotherThreadIsHandledOnTheUiThread) {
    CommonDialogWindow& w = Open(28);
    const size_t before = pages.Calls().size();
    std::thread network(
        [&w] { w.PostClientEvent(static_cast<uint32_t>(ui::ClientEvent::kOnConnectClose), 0); });
    network.join();
    // Nothing runs on the posting thread.
    EXPECT_EQ(pages.Calls().size(), before);
    Pump();
    auto calls = pages.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OnClientEvent 5 0"), calls.end());
    ASSERT_FALSE(runner.Records().empty());
    EXPECT_EQ(runner.Records().back().text, "Device disconnected.");
}

TEST_F(CommonDialogTest, SemicolonsNeverStayInTheApClientEdits) {
    CommonDialogWindow& w = Open(21);
    auto* ssid = dynamic_cast<platform::Edit*>(w.FindControl(1005));
    ASSERT_NE(ssid, nullptr);
    ssid->SetText("home;net");  // set
    Pump();
    EXPECT_EQ(ssid->Text(), "homenet");
    ssid->SetFocus();
    headless->TypeChar(';');  // typed
    Pump();
    EXPECT_EQ(ssid->Text().find(';'), std::string::npos);
    wm->SetClipboardText("a;b");  // pasted
    headless->PressKey(Key::kUnknown, platform::kModControl, 'v');
    headless->ReleaseKey(Key::kUnknown, platform::kModControl, 'v');
    Pump();
    EXPECT_EQ(ssid->Text().find(';'), std::string::npos);
}

// The search page's progress dots light one after the other on their timer.
// Only the dots are drawn again at each step: the dialog's picture is then
// the one that drawing all of it gives.
TEST_F(CommonDialogTest, SearchPageDotsLightInTurn) {
    CommonDialogWindow& w = Open(28);
    const uint32_t dots[] = {30219, 30167, 30166, 30165};
    const platform::Image* lit = skin->Png(5199).get();
    ASSERT_NE(lit, nullptr);
    auto picture = [&] {
        const platform::Surface& back = *w.BackBuffer();
        const uint32_t* px = back.ConstPixels();
        return std::vector<uint32_t>(px, px + back.Stride() / 4 * back.Height());
    };
    for (int step = 0; step < 8; ++step) {
        clock.Advance(200);
        Pump();
        for (int i = 0; i < 4; ++i) {
            ui::CQKin* dot = w.FindWidget(dots[i]);
            ASSERT_NE(dot, nullptr);
            EXPECT_EQ(dot->PngHolder().Get() == lit, i == step % 4)
                << "step " << step << " dot " << i;
        }
        const std::vector<uint32_t> stepped = picture();
        w.DrawElements();
        EXPECT_TRUE(picture() == stepped) << "step " << step;
    }
}

TEST_F(CommonDialogTest, ReceiverTilesLightWhileThePointerIsOverThem) {
    CQKCommonDlg& d = Dialog(27);
    d.Receivers() = {{"Room A", "10.0.0.5"}, {"Room B", "10.0.0.6"}};
    CommonDialogWindow& w = Open(d);
    ui::CQKin* tile = w.FindWidget(30177);
    ASSERT_NE(tile, nullptr);
    const platform::Image* selected = skin->Png(5204).get();
    const platform::Image* frame = skin->Png(5205).get();
    ASSERT_NE(selected, nullptr);
    // The hovered tile's picture has the tile's size: nothing of it is cut.
    EXPECT_EQ(selected->Width(), tile->GetRect().Width());
    EXPECT_EQ(selected->Height(), tile->GetRect().Height());
    w.OnItemClicked(*tile, ui::kEventHover);
    EXPECT_EQ(tile->PngHolder().Get(), selected);
    EXPECT_TRUE(tile->VisibleFlag());
    w.OnItemClicked(*tile, ui::kEventLeave);
    EXPECT_EQ(tile->PngHolder().Get(), frame);
    const auto calls = pages.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnTileHover 67108864 30177"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnTileHover 134217728 30177"), 1);
}

TEST_F(CommonDialogTest, EveryPageShowsItsCaptionsWholeInTheWidestCatalogue) {
    ASSERT_TRUE(appres::Translator::BindCatalogs(testsupport::CatalogFolder()));
    appres::Translator::SelectLanguage("qps_PLOC");
    for (int type = 1; type <= 39; ++type) {
        std::vector<ui::LayoutElement> table;
        if (!ui::GetLayoutTable(type, table)) {
            continue;
        }
        CQKCommonDlg& d = Dialog(type);
        d.SetTitleText("Warning");
        d.SetMessageText("The security keys entered are not identical. Please check again.");
        d.SetReceiverName("Meeting room");
        CommonDialogWindow& w = Open(d);
        ui::ExpectCaptionsWhole(w, *wm->GetRect(w.Window()), "type " + std::to_string(type));
        wm->Destroy(w.Window());
        Pump();
    }
}

}  // namespace
}  // namespace dialogtest

// --- the looking-for-receiver page: how it ends and what it hands over -------
namespace dialogtest {
namespace {

DevAnnounce RecordAt(const char* dotted) {
    DevAnnounce record;
    record.SetIPv4(::inet_addr(dotted));
    return record;
}

// Every way the page ends: its exit counts as a close (to the tray), found
// receivers are handed over to be listed (not those passed over in this
// search), a receiver added by address is chosen; a search that finds
// nothing, or only receivers passed over, keeps the page.
TEST_F(CommonDialogTest, SearchPageEndsWithWhatItFoundOrAddedAndItsExitClosesIt) {
    enum class Way { kExit, kFound, kNothingFound, kAdded };
    const struct {
        const char* what;
        Way way;
        bool ends;
        int result, closeCode, row;
        bool listOnly;
        size_t records;
        std::vector<std::string> passedOver;
    } rows[] = {
        {"exit button", Way::kExit, true, ui::kIdCancel, 2, -1, false, 0},
        {"search found two", Way::kFound, true, ui::kIdOk, 0, 0, true, 2},
        {"first passed over", Way::kFound, true, ui::kIdOk, 0, 1, true, 2, {"10.0.0.5"}},
        {"both passed over", Way::kFound, false, 0, 0, -1, false, 2, {"10.0.0.6", "10.0.0.5"}},
        {"search found none", Way::kNothingFound, false, 0, 0, -1, false, 0},
        {"added by address", Way::kAdded, true, ui::kIdOk, 0, 1, false, 0},
    };
    for (const auto& row : rows) {
        pages.manualConnectResult = row.way == Way::kAdded;
        pages.onCall = [&row](CQKCommonDlg& d, const std::string& line) {
            if (line == "SearchPageClients" && row.way == Way::kFound) {
                d.Receivers() = {{"Room A", "10.0.0.5"}, {"Room B", "10.0.0.6"}};
                d.ReceiverRecords() = {RecordAt("10.0.0.5"), RecordAt("10.0.0.6")};
            }
            if (line == "ManualConnectByIp") {
                d.Receivers().push_back({"Typed", "10.0.0.9"});
            }
        };
        CQKCommonDlg& d = Dialog(28);
        d.SetPassedOver(row.passedOver);
        if (row.way == Way::kAdded) {
            d.Receivers() = {{"Listed", "10.0.0.8"}};
        }
        CommonDialogWindow& w = Open(d);
        switch (row.way) {
            case Way::kExit:
                ClickWidget(w, 30129);
                break;
            case Way::kAdded:
                ClickWidget(w, 30128);
                break;
            case Way::kFound:
            case Way::kNothingFound:
                clock.Advance(1000);
                Pump();
                break;
        }
        ASSERT_EQ(w.Ended(), row.ends) << row.what;
        if (row.ends) {
            EXPECT_EQ(w.EndResult(), std::optional<int>(row.result)) << row.what;
        }
        EXPECT_EQ(d.CloseCode(), row.closeCode) << row.what;
        EXPECT_EQ(d.SelectedRow(), row.row) << row.what;
        EXPECT_EQ(d.ListOnly(), row.listOnly) << row.what;
        EXPECT_EQ(d.ReceiverRecords().size(), row.records) << row.what;
        wm->Destroy(w.Window());
        Pump();
    }
}

// Receivers the page found but passes over (declined in this search) are
// offered in its caption until a pass finds none; a click on the offer of
// several opens a menu of them, and the one chosen ends the page.
TEST_F(CommonDialogTest, SearchPageOffersTheReceiversItPassesOver) {
    std::vector<ui::DiscoveredReceiver> found = {{"Room A", "10.0.0.5"}, {"Room B", "10.0.0.6"}};
    pages.onCall = [&found](CQKCommonDlg& d, const std::string& line) {
        if (line == "SearchPageClients") {
            d.Receivers() = found;
            d.ReceiverRecords().clear();
            for (const ui::DiscoveredReceiver& r : found) {
                d.ReceiverRecords().push_back(RecordAt(r.ip.c_str()));
            }
        }
    };
    CQKCommonDlg& d = Dialog(28);
    d.SetPassedOver({"10.0.0.5", "10.0.0.6"});
    CommonDialogWindow& w = Open(d);
    const std::string searching = w.FindWidget(30218)->Caption();
    auto pass = [&] {
        clock.Advance(5000);
        Pump();
    };
    pass();
    ASSERT_FALSE(w.Ended());
    EXPECT_EQ(w.FindWidget(30218)->Caption(), "Room A, Room B found: click here to connect");
    found.clear();
    pass();
    EXPECT_EQ(w.FindWidget(30218)->Caption(), searching) << "a receiver gone is still offered";
    ClickWidget(w, 30218);
    EXPECT_FALSE(w.Ended()) << "a click on the page's own caption chose something";

    found = {{"Room A", "10.0.0.5"}, {"Room B", "10.0.0.6"}};
    pass();
    // The menu opens with no row marked: the first Down marks the first.
    OnIdleSteps(headless, clock, {[&] {
                    Key(platform::Key::kDown);
                    Key(platform::Key::kDown);
                    Key(platform::Key::kReturn);
                }});
    ClickWidget(w, 30218);
    Pump();
    EXPECT_EQ(w.EndResult(), std::optional<int>(ui::kIdOk));
    EXPECT_EQ(d.SelectedRow(), 1);
    EXPECT_TRUE(d.ListOnly());
    headless->SetIdleHandler(nullptr);
}

// A login made elsewhere while the page runs (a hand-off from another start)
// ends it with that receiver, list-only; a second one does not replace it.
// A page that does not run is not touched.
TEST_F(CommonDialogTest, ALoginMadeElsewhereEndsTheRunningSearchPage) {
    CQKCommonDlg idle(env);
    idle.SetType(28);
    EXPECT_FALSE(idle.EndWithReceivers({{"Room", "10.0.0.7"}}, {RecordAt("10.0.0.7")}));
    EXPECT_FALSE(idle.ListOnly());

    CQKCommonDlg page(env);
    page.SetType(28);
    bool refusedUneven = false, refusedTwice = true;
    pages.onCall = [&](CQKCommonDlg& d, const std::string& line) {
        if (line != "SearchPageClients") {
            return;
        }
        refusedUneven = !d.EndWithReceivers({{"Room", "10.0.0.7"}}, {});
        ASSERT_TRUE(d.EndWithReceivers({{"Room", "10.0.0.7"}}, {RecordAt("10.0.0.7")}));
        refusedTwice = !d.EndWithReceivers({{"Late", "10.0.0.8"}}, {RecordAt("10.0.0.8")});
    };
    EXPECT_EQ(page.RunModal(), ui::kIdOk);
    EXPECT_TRUE(refusedUneven);
    EXPECT_TRUE(refusedTwice);
    EXPECT_TRUE(page.ListOnly());
    EXPECT_EQ(page.SelectedRow(), 0);
    ASSERT_EQ(page.ReceiverRecords().size(), 1u);
    EXPECT_EQ(page.ReceiverRecords()[0].GetIPv4(), ::inet_addr("10.0.0.7"));
    EXPECT_EQ(page.Receivers()[0].name, "Room");
}

}  // namespace
}  // namespace dialogtest
