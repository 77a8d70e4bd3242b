// The main window on the headless window layer, attached to the engine with
// a recording client: the page built from its table, the tile modes, the
// presented pixels read through the skin's marker pixels, hover and clicks
// injected as pointer input, the tile actions' guards, and the settings
// panel with scripted dialogs and the fake audio output.
#include "app/mainwnd/main_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/features/main_window_features.h"
#include "app/features/wifi_join.h"
#include "app/mainwnd/attached_features.h"
#include "app/mainwnd/main_dlg.h"
#include "app/mainwnd/window_shape.h"
#include "app/res/skin_marker.h"
#include "app/settings/settings_file.h"
#include "app/startup/command_runner.h"
#include "platform/audio/fake_audio_endpoint.h"
#include "platform/controls/edit.h"
#include "platform/fake_clock.h"
#include "platform/fake_wifi_provider.h"
#include "platform/nm_wifi_provider.h"
#include "platform/window/headless_backend.h"
#include "tests/app/features/usb_sharing_rig.h"
#include "tests/app/mainwnd/recording_client.h"
#include "tests/receiver/conference/ConferenceReply.h"
#include "tests/support/SkinFolders.h"
#include "tests/support/TempDir.h"
#include "tests/ui/dialogs/scripted_dialog_runner.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/widgets/qk_blank_item.h"
#include "ui/widgets/qk_list_view.h"
#include "ui/widgets/qk_text.h"
#include "ui/widgets/widget_events.h"

namespace pemuapp {
namespace {

constexpr uint32_t kOwnAddress = 0x0A000005;  // 10.0.0.5, host order

PositionRecord Record(const char* name, uint32_t hostAddress, int state, std::string lock = "") {
    PositionRecord r;
    r.displayName = name;
    r.address = htonl(hostAddress);
    r.state = state;
    r.lockText = std::move(lock);
    return r;
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 1280, 800});
        headless = backend.get();
        wm = platform::WindowManager::Create(std::move(backend), &clock);
        ASSERT_NE(wm, nullptr);
        MainWindowHooks hooks;
        hooks.ownAddresses = [] { return std::vector<uint32_t>{htonl(kOwnAddress)}; };
        hooks.measure = [](const std::string& text, const std::string&, int, int) {
            return static_cast<int>(text.size()) * 7;
        };
        hooks.audio = &audio;
        page = std::make_unique<MainWindow>(*wm, std::move(hooks));
        services.paths = SenderPaths::Under(dir.File("config"), dir.File("data"));
        services.runner = &boxes;
        services.userName = "ann";
        services.writeAppLog = false;
        // The tests' copy of the skin: its frames carry the markers read below.
        services.skinFolder = testsupport::TestSkinFolder();
        services.makeClient = [this]() -> std::unique_ptr<CQKVRXClientEx> {
            auto c = std::make_unique<RecordingClient>();
            if (!client) {
                client = c.get();
            } else {
                c->connectResult = laterConnectResult;
                later.push_back(c.get());
            }
            return c;
        };
        PrepareServices();
        engine = std::make_unique<CQKinMainDlg>(*wm, *page, services);
        // The window's features over the program's own host, following the
        // session as the program's do.
        FeatureOptions options;
        options.profilePath = ProfilePath();
        PrepareFeatures(options);
        wiring = std::make_unique<AttachedFeatures>(*wm, *engine, *page, std::move(options));
        host = &wiring->Host();
        features = &wiring->Features();
        ASSERT_TRUE(engine->Create());
        ASSERT_NE(client, nullptr);
        wm->Move(engine->Window(), platform::Rect::FromXywh(kLeft, kTop, 526, 230));
        wm->Show(engine->Window(), true);
        // The engine's start-up steps and its hidden-window keeper stay out
        // of these tests: the page is what they look at.
        wm->KillTimer(engine->Window(), kTimerKeepHidden);
        wm->KillTimer(engine->Window(), kTimerStartPause);
        Pump();
    }
    void TearDown() override {
        wiring.reset();
        engine.reset();
        page.reset();
        wm.reset();
    }
    // A fixture's own services before the engine is made.
    virtual void PrepareServices() {}
    // A fixture's own feature options before the features are made.
    virtual void PrepareFeatures(FeatureOptions&) {}
    std::string ProfilePath() {
        return SenderPaths::Under(dir.File("config"), dir.File("data")).configFolder +
               "/profile.ini";
    }
    void WriteProfiles(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(ProfilePath()).parent_path());
        std::ofstream(ProfilePath(), std::ios::binary) << text;
    }
    void Pump() { wm->PumpPending(platform::PumpKind::kAll); }
    // Logs the session in (once) and shows `list` as the receiver's senders.
    void Connect(PositionList list) {
        if (!HoldsLogin(engine->Session().State())) {
            const int connectResult = client->connectResult;
            client->connectResult = 0;
            client->announce.bytes[DevAnnounce::kCodeModeOffset] = 1;  // the sender keeps the code
            ASSERT_TRUE(engine->Session().LoginToReceiver("10.0.0.7"));
            client->connectResult = connectResult;
            client->calls.clear();
        }
        client->status = kVrxIdle;
        page->SetPositions(std::move(list));
        page->AdjustHeightAndTiles();
        Pump();
    }
    // The NCC_CONTROL requests the client sent: the position's address, the
    // state asked for and the code typed.
    std::vector<PositionRecord> Ncc() {
        std::vector<PositionRecord> out;
        for (const std::string& text : client->Forwarded()) {
            if (text.rfind("NCC_CONTROL", 0) != 0 || text.size() < 26) {
                continue;
            }
            auto u32 = [&text](size_t at) {
                uint32_t v = 0;
                for (size_t i = 0; i < 4; ++i) {
                    v = (v << 8) | static_cast<uint8_t>(text[at + i]);
                }
                return v;
            };
            PositionRecord r;
            r.address = htonl(u32(15));
            r.state = static_cast<int>(u32(19));
            const size_t n = (static_cast<uint8_t>(text[24]) << 8) | static_cast<uint8_t>(text[25]);
            r.lockText = text.substr(26, n);
            out.push_back(r);
        }
        return out;
    }
    // The code-entry box of a locked position: `code` typed and confirmed,
    // or nothing (the box cancelled).
    void AnswerLockCode(std::optional<std::string> code) {
        boxes.ThenType(30, code ? ui::kIdOk : ui::kIdCancel, [code](ui::ModalDialog& d) {
            static_cast<ui::CQKCommonDlg&>(d).SetEnteredText(code.value_or(""));
        });
    }
    bool Shown(uint32_t id) {
        ui::CQKin* w = page->FindWidget(id);
        return w && w->VisibleFlag();
    }
    // The marker of the picture presented with its top-left at client (x, y).
    std::optional<appres::SkinMarker> PresentedMarker(int x, int y) {
        const auto* state = headless->State(engine->Window());
        if (!state || !state->presented) {
            return std::nullopt;
        }
        const platform::Point m{x + appres::kSkinMarkerOffset.x, y + appres::kSkinMarkerOffset.y};
        if (m.x >= state->presented->Width() || m.y >= state->presented->Height()) {
            return std::nullopt;
        }
        return appres::ReadSkinMarker(state->presented->PixelAt(m.x, m.y));
    }
    // Moves the pointer and waits out the hover time.
    void MoveTo(int x, int y) {
        headless->MoveMouse({kLeft + x, kTop + y});
        Pump();
        clock.Advance(20);  // past the widgets' hover time
        Pump();
    }
    // A click of its own (not the second half of a double click).
    void ClickAt(int x, int y) {
        MoveTo(x, y);
        clock.Advance(1000);
        Pump();
        headless->Click(platform::MouseButton::kLeft, {kLeft + x, kTop + y});
        Pump();
    }

    static constexpr int kLeft = 200, kTop = 100;
    testsupport::TempDir dir;
    platform::FakeClock clock{100000};
    platform::HeadlessBackend* headless = nullptr;
    std::unique_ptr<platform::WindowManager> wm;
    ui::ScriptedDialogRunner boxes;
    platform::FakeAudioEndpoint audio;
    CQKinMainDlg::Services services;
    std::unique_ptr<MainWindow> page;
    std::unique_ptr<CQKinMainDlg> engine;
    RecordingClient* client = nullptr;
    std::unique_ptr<AttachedFeatures> wiring;  // the features, as the program wires them
    MainFeatureHost* host = nullptr;
    MainWindowFeatures* features = nullptr;
    // The clients made after the main one (the command runner's).
    int laterConnectResult = -1;
    std::vector<RecordingClient*> later;
};

TEST_F(MainWindowTest, ThePageIsBuiltFromItsTableWithOneFrameButtonsAndALimitedNameBox) {
    EXPECT_EQ(MainPageTable().size(), 45u);
    EXPECT_EQ(MainPageTable().front().id, kBackgroundId);
    EXPECT_EQ(MainPageTable().back().id, kListViewId);
    // 44 widgets of the table (the name box is the template's edit
    // control) and the media page's button.
    EXPECT_EQ(page->Widgets().size(), 45u);
    for (uint32_t id : {kExitButtonId, kMinButtonId, kSettingsButtonId, kMediaButtonId}) {
        ASSERT_NE(page->FindWidget(id), nullptr) << id;
        EXPECT_EQ(page->FindWidget(id)->GetRect().Width(), 25) << id;
        EXPECT_EQ(page->FindWidget(id)->GetRect().Height(), 25) << id;
    }
    auto* edit = dynamic_cast<platform::Edit*>(page->DeviceNameEdit());
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->IsVisible());
    EXPECT_EQ(edit->Limit(), kDeviceNameLimit);
    // A click on the device name opens the box; typing stops at 16.
    page->DoEvent(*page->FindWidget(kDeviceNameTextId), ui::kEventTextClick);
    EXPECT_TRUE(edit->IsVisible());
    EXPECT_TRUE(page->IsDeviceNameEditVisible());
    for (char c = 'A'; c <= 'Z'; ++c) {
        headless->TypeChar(static_cast<uint32_t>(c));
    }
    Pump();
    EXPECT_EQ(edit->Text(), "ABCDEFGHIJKLMNOP");
    // Not connected: no tile.
    EXPECT_FALSE(Shown(kTileButtonFirst));
    EXPECT_FALSE(Shown(kNameFirst));
}

TEST_F(MainWindowTest, ThreeRecordsGiveFourTileModeWithTheFourthTileHidden) {
    Connect({Record("a", 0x0A000001, 0), Record("b", 0x0A000002, 0), Record("c", 0x0A000003, 0)});
    EXPECT_TRUE(page->FourTiles());
    EXPECT_EQ(wm->GetRect(engine->Window())->Height(), 400);
    EXPECT_EQ(wm->GetRect(engine->Window())->Width(), 526);
    ASSERT_TRUE(wm->GetRegion(engine->Window()));
    EXPECT_EQ(wm->GetRegion(engine->Window())->Bounds(), (platform::Rect{0, 0, 526, 400}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Shown(kTileButtonFirst + k)) << k;
        EXPECT_TRUE(Shown(kNameFirst + k)) << k;
    }
    EXPECT_FALSE(Shown(kTileButtonFirst + 3));
    EXPECT_FALSE(Shown(kTileImageFirst + 3));
    EXPECT_FALSE(Shown(kSignalFirst + 3));
    // The presented page: the four-tile background, and tile 3's empty picture.
    EXPECT_EQ(PresentedMarker(0, 0), (appres::SkinMarker{static_cast<int>(kBitmapFourTiles), 0}));
    EXPECT_EQ(PresentedMarker(36, 230),
              (appres::SkinMarker{static_cast<int>(kBitmapEmptyTile), 0}));
    EXPECT_EQ(page->FindWidget(kNameFirst + 2)->Caption(), "c");

    // Back to two records: two tiles, 526 x 230, and nothing below row 230.
    Connect({Record("a", 0x0A000001, 0), Record("", 0x0A000002, 0)});
    EXPECT_FALSE(page->FourTiles());
    EXPECT_EQ(wm->GetRect(engine->Window())->Height(), 230);
    EXPECT_EQ(wm->GetRegion(engine->Window())->Bounds(), (platform::Rect{0, 0, 526, 230}));
    EXPECT_EQ(page->CopyHeight(), 230);
    EXPECT_EQ(PresentedMarker(0, 0), (appres::SkinMarker{static_cast<int>(kBitmapTwoTiles), 0}));
    EXPECT_EQ(page->FindWidget(kNameFirst + 1)->Caption(), "10.0.0.2");
}

TEST_F(MainWindowTest, TwoTileModeNeverPresentsTheRowsBelow230) {
    Connect({Record("a", 0x0A000001, 0)});
    // The back buffer holds four-tile pictures below row 230; the window is
    // 230 high and nothing presented reaches further.
    const auto* state = headless->State(engine->Window());
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->presented, nullptr);
    EXPECT_LE(state->presented->Height(), 230);
    page->DrawPage();
    headless->Expose(engine->Window(), platform::Rect{0, 0, 526, 400});
    Pump();
    EXPECT_LE(headless->State(engine->Window())->presented->Height(), 230);
}

TEST_F(MainWindowTest, HoveringAProjectingTileShowsThePauseOverlay) {
    Connect({Record("a", 0x0A000001, kPositionProjecting), Record("b", 0x0A000002, 0)});
    // The tile's centre as presented before and after the pointer came.
    const platform::Point centre{36 + 106, 57 + 60};
    const platform::Argb before =
        headless->State(engine->Window())->presented->PixelAt(centre.x, centre.y);
    MoveTo(120, 100);
    EXPECT_TRUE(Shown(kPauseFirst));
    EXPECT_FALSE(Shown(kPlayFirst));
    EXPECT_TRUE(Shown(kHighlightFirst));
    EXPECT_NE(headless->State(engine->Window())->presented->PixelAt(centre.x, centre.y), before);
    // The other tile shows play when the pointer moves there.
    MoveTo(360, 100);
    EXPECT_FALSE(Shown(kPauseFirst));
    EXPECT_TRUE(Shown(kPlayFirst + 2));
    MoveTo(10, 215);
    EXPECT_FALSE(Shown(kPlayFirst + 2));
}

TEST_F(MainWindowTest, TileClicksDoNothingWhileTheyMayNot) {
    const PositionList list = {Record("a", 0x0A000001, 0), Record("b", 0x0A000002, 0)};
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"not connected", [this] { client->status = kVrxDisconnected; }},
        {"busy", [this] { client->busy = true; }},
        {"list open", [this] { page->OnDeviceListButton(); }},
    };
    for (const Case& c : cases) {
        Connect(list);
        client->busy = false;
        c.arrange();
        if (client->status == kVrxDisconnected) {
            page->RefreshTiles(kBackgroundId);
        }
        page->OnTileClick(0);
        EXPECT_TRUE(Ncc().empty()) << c.what;
        EXPECT_TRUE(client->calls.empty()) << c.what;
        if (page->ListShown()) {
            page->OnDeviceListButton();
        }
    }
    // Refused by the settings panel being open: the click comes while it runs.
    Connect(list);
    boxes.ThenType(33, ui::kIdCancel, [this](ui::ModalDialog&) { page->OnTileClick(0); });
    page->OnSettingsPanel();
    EXPECT_TRUE(Ncc().empty());
}

TEST_F(MainWindowTest, TheOwnTileStartsThenStops) {
    Connect({Record("me", kOwnAddress, 0), Record("b", 0x0A000002, 0)});
    ClickAt(120, 100);
    EXPECT_EQ(client->calls.back(), "start(128)");
    EXPECT_EQ(page->ModeratedTile(), 0);
    EXPECT_EQ(page->Positions()[0].state, kPositionProjecting);
    EXPECT_TRUE(Ncc().empty());
    ClickAt(120, 100);
    EXPECT_EQ(client->calls.back(), "stop");
    EXPECT_EQ(page->ModeratedTile(), -1);
    EXPECT_EQ(page->Positions()[0].state, kPositionIdle);
}

TEST_F(MainWindowTest, AnotherSendersTileSendsOneRequestUnlessItsCodeIsRefused) {
    Connect({Record("a", 0x0A000001, 0), Record("b", 0x0A000002, 0, "4321")});
    page->OnTileClick(0);
    ASSERT_EQ(Ncc().size(), 1u);
    EXPECT_EQ(Ncc()[0].state, kPositionProjecting);
    EXPECT_EQ(page->Positions()[0].position, 128);
    EXPECT_EQ(Ncc()[0].address, htonl(0x0A000001));
    EXPECT_EQ(page->ModeratedTile(), 0);
    // Clicking again stops it.
    page->OnTileClick(0);
    ASSERT_EQ(Ncc().size(), 2u);
    EXPECT_EQ(Ncc()[1].state, kPositionIdle);
    EXPECT_EQ(page->ModeratedTile(), -1);
    // A locked position: refused code, no request, the tile stays usable.
    AnswerLockCode(std::nullopt);
    page->OnTileClick(1);
    EXPECT_EQ(Ncc().size(), 2u);
    AnswerLockCode("4321");
    page->OnTileClick(1);
    ASSERT_EQ(Ncc().size(), 3u);
    EXPECT_EQ(Ncc()[2].lockText, "4321");
    EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(MainWindowTest, AnIndexPastTheListAndAnEmptyListReleaseTheTile) {
    Connect({Record("a", 0x0A000001, 0)});
    page->OnTileClick(2);
    EXPECT_TRUE(Ncc().empty());
    Connect({});
    page->OnTileClick(0);
    EXPECT_TRUE(Ncc().empty());
    // The tiles are usable again afterwards.
    Connect({Record("a", 0x0A000001, 0)});
    page->OnTileClick(0);
    page->OnTileClick(2);
    page->OnTileClick(0);
    EXPECT_EQ(Ncc().size(), 2u);
}

TEST_F(MainWindowTest, SettingsCancelChangesNothing) {
    Connect({Record("a", 0x0A000001, 0)});
    client->status = kVrxProjecting;
    audio.volume = 0.5f;
    const SenderSettings before = engine->Settings();
    boxes.ThenType(33, ui::kIdCancel, [](ui::ModalDialog& d) {
        auto& dlg = static_cast<ui::CQKCommonDlg&>(d);
        dlg.SetFrameRateLimit(12);
        dlg.SetVolume(0);
        dlg.SetLoginCode("9999");
    });
    page->OnSettingsPanel();
    EXPECT_EQ(engine->Settings().maxFps, before.maxFps);
    EXPECT_EQ(engine->Settings().loginCode, before.loginCode);
    EXPECT_EQ(audio.volume, 0.5f);
    EXPECT_TRUE(client->calls.empty());
    EXPECT_FALSE(page->IsMenuLocked());
}

TEST_F(MainWindowTest, VolumeValuesGiveMuteAndScalar) {
    struct Case {
        int value;
        bool muted;
        float scalar;
    };
    const Case cases[] = {
        {0, true, 0.0f}, {69, false, 0.5f}, {138, false, 1.0f}, {157, false, 1.0f}};
    for (const Case& t : cases) {
        boxes.ThenType(33, ui::kIdOk, [&t](ui::ModalDialog& d) {
            auto& dlg = static_cast<ui::CQKCommonDlg&>(d);
            dlg.SetVolume(t.value);
            dlg.SetTurnOffAudio(false);
        });
        page->OnSettingsPanel();
        EXPECT_EQ(audio.muted, t.muted) << t.value;
        EXPECT_FLOAT_EQ(audio.volume, t.scalar) << t.value;
    }
}

TEST_F(MainWindowTest, AFrameRateChangeWhileProjectingRestartsTheStream) {
    Connect({Record("a", 0x0A000001, 0)});
    client->status = kVrxProjecting;
    const int fps = engine->Settings().maxFps == 20 ? 25 : 20;
    boxes.ThenType(33, ui::kIdOk, [fps](ui::ModalDialog& d) {
        static_cast<ui::CQKCommonDlg&>(d).SetFrameRateLimit(fps);
    });
    page->OnSettingsPanel();
    EXPECT_EQ(client->calls,
              (std::vector<std::string>{"stop", "fps(" + std::to_string(fps) + ")", "start(128)"}));
    EXPECT_EQ(engine->Settings().maxFps, fps);
}

TEST_F(MainWindowTest, TheReceiverListLeavesOutTheReceiverInUse) {
    page->ShowReceiverName("Room A");
    page->FillReceiverList(
        {{"Room A", "10.0.0.1"}, {"Room B", "10.0.0.2"}, {"Room C", "10.0.0.3"}});
    ui::CQKListView* list = page->ListView();
    ASSERT_NE(list, nullptr);
    auto name = [list](int row) {
        auto* item = dynamic_cast<ui::CQKBlankItem*>(list->Row(row));
        return item && item->DeviceNameText() ? item->DeviceNameText()->Caption() : std::string();
    };
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(name(0), "Room B");
    EXPECT_EQ(name(1), "Room C");
}

TEST_F(MainWindowTest, AFailedLoginFromTheListKeepsThePreviousReceiverWithoutARedraw) {
    page->ShowReceiverName("Room A");
    page->FillReceiverList({{"Room A", "10.0.0.1"}, {"Room B", "10.0.0.2"}});
    page->OnDeviceListButton();
    EXPECT_TRUE(page->ListShown());
    Pump();
    const int presents = headless->State(engine->Window())->presentCount;
    page->ListView()->SetSelection(0);
    page->DoEvent(*page->ListView(), 2);
    EXPECT_EQ(client->calls, (std::vector<std::string>{"connect"}));
    EXPECT_FALSE(page->ListShown());
    EXPECT_EQ(page->FindWidget(kDeviceNameTextId)->Caption(), "Room A");
    EXPECT_EQ(headless->State(engine->Window())->presentCount, presents);
}

TEST_F(MainWindowTest, AProfileNetworkJoinsOnlyWithAutoWifiAndNotManagedTurnsItOff) {
    platform::FakeWifiProvider wifi({{"RX-Room1", "", 80, 6, "wlan0", true}});
    QuickProfileFlow flow(*host, engine->Session(),
                          {.profilePath = ProfilePath(), .wifi = &wifi, .wifiSettleMs = 0});
    engine->MutableSettings().autoWifi = true;
    ui::ConnectionProfile existing;
    existing.ssid = "<<Existing Network>>";
    EXPECT_EQ(flow.JoinProfileNetwork(existing), 0);
    EXPECT_EQ(wifi.Calls(), 0);

    ui::ConnectionProfile profile;
    profile.ssid = "RX-Room1";
    profile.key = "k";
    EXPECT_EQ(flow.JoinProfileNetwork(profile), kJoinFinished);
    EXPECT_EQ(wifi.Joins().size(), 1u);
    EXPECT_TRUE(engine->Settings().autoWifi);

    wifi.serviceState = platform::WifiServiceState::kNotManaged;
    boxes.ThenType(12, ui::kIdOk);
    EXPECT_EQ(flow.JoinProfileNetwork(profile), kJoinNotManaged);
    EXPECT_FALSE(engine->Settings().autoWifi);
    // AutoWifi off: no further joins.
    wifi.serviceState = platform::WifiServiceState::kManaged;
    EXPECT_EQ(flow.JoinProfileNetwork(profile), 0);
    EXPECT_EQ(wifi.Joins().size(), 1u);
    EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(MainWindowTest, TheQuickProfileFlowConnectsToTheChosenProfilesReceiver) {
    WriteProfiles("[1]\nProfileName=Office\nServerIP=10.0.0.7\nUserName=ann\n");
    struct Case {
        const char* what;
        int answer;
        int connectResult;
        bool quitWhileConnecting;
        int expected;
        std::vector<std::string> calls;
        bool searchBlinkArmed;  // the search page's timer still runs
    };
    const Case cases[] = {
        {"cancelled", ui::kIdCancel, -1, false, -1, {}, false},
        {"unreachable", ui::kIdOk, -1, false, -1, {"connect"}, true},
        {"reached", ui::kIdOk, 0, false, 0, {"connect", "login", "start(128)"}, false},
        // The program is ending while the connect waits: abandoned.
        {"quit while connecting", ui::kIdOk, -1, true, -2, {"connect"}, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // An accepted access-point-client setup leaves the exit pending.
        boxes.ThenType(21, ui::kIdOk);
        features->QuickProfiles().OnApClientSetup();
        ASSERT_TRUE(features->QuickProfiles().ExitPending());
        client->calls.clear();
        client->status = kVrxDisconnected;
        client->connectResult = t.connectResult;
        client->duringConnect = [this, &t] {
            if (t.quitWhileConnecting) {
                engine->AppExit();
            }
        };
        std::string presetName;
        uint32_t presetAddress = 0;
        boxes.ThenType(18, t.answer, [&](ui::ModalDialog& d) {
            auto& dlg = static_cast<ui::CQKCommonDlg&>(d);
            presetName = dlg.CurrentProfile().name;
            presetAddress = dlg.Ipv4();
            dlg.CurrentProfile().name = "Lab";
            dlg.CurrentProfile().serverIp = "10.0.0.9";
            dlg.CurrentProfile().ssid = "<<Existing Network>>";
        });
        if (t.answer == ui::kIdOk && t.connectResult < 0) {
            boxes.ThenType(10, ui::kIdOk);  // the receiver did not answer
        }
        EXPECT_EQ(features->RunQuickProfile(), t.expected);
        std::erase_if(client->calls, [](const std::string& c) { return c.starts_with("fps"); });
        EXPECT_EQ(presetName, "Office");
        EXPECT_EQ(presetAddress, htonl(0x0A000007));
        EXPECT_EQ(client->calls, t.calls);
        EXPECT_EQ(features->QuickProfiles().ExitPending(), t.answer == ui::kIdOk);
        EXPECT_EQ(features->QuickProfiles().ProfileChosen(), t.answer == ui::kIdOk);
        EXPECT_EQ(wm->KillTimer(engine->Window(), kTimerSearchBlink), t.searchBlinkArmed);
        if (t.answer == ui::kIdOk) {
            EXPECT_EQ(client->connectedTo, htonl(0x0A000009));
            EXPECT_EQ(features->QuickProfiles().CurrentQuickProfile().name, "Lab");
        }
        if (t.expected == 0) {
            // Saved first, the file's profile kept behind it.
            const auto saved = ReadQuickProfiles(ProfilePath());
            ASSERT_EQ(saved.size(), 2u);
            EXPECT_EQ(saved[0].name, "Lab");
            EXPECT_EQ(saved[1].name, "Office");
            WriteProfiles("[1]\nProfileName=Office\nServerIP=10.0.0.7\nUserName=ann\n");
        }
    }
    EXPECT_EQ(boxes.Unexpected(), 0);
    EXPECT_EQ(boxes.TypeMismatches(), 0);
}

// The quick connect's status reaches the window (10013 failed, 10012
// reached), and while the search page's blink timer (170) runs after a
// failed one, each tick steps the window's blink: 1, 2, 3, 0. The main page
// has no widget of these ids, so the page itself stays as it was.
TEST_F(MainWindowTest, TheQuickConnectShowsItsStatusAndTheSearchBlinkSteps) {
    WriteProfiles("[1]\nProfileName=Office\nServerIP=10.0.0.7\nUserName=ann\n");
    client->status = kVrxDisconnected;
    EXPECT_EQ(page->ConnectStatus(), 0u);
    boxes.ThenType(18, ui::kIdOk).ThenType(10, ui::kIdOk);  // unreachable: told so
    ASSERT_EQ(features->RunQuickProfile(), -1);
    EXPECT_EQ(page->ConnectStatus(), 10013u);
    Pump();  // what the flow left to paint
    const int presented = headless->State(engine->Window())->presentCount;
    for (int frame : {1, 2, 3, 0, 1}) {
        clock.Advance(500);
        Pump();
        EXPECT_EQ(page->BlinkFrame(), frame);
    }
    EXPECT_EQ(page->ProgressFrame(), 0);
    EXPECT_EQ(headless->State(engine->Window())->presentCount, presented);
    client->connectResult = 0;
    boxes.ThenType(18, ui::kIdOk);
    ASSERT_EQ(features->RunQuickProfile(), 0);
    EXPECT_EQ(page->ConnectStatus(), 10012u);
    // Reached: the search page's blink ends.
    const int blink = page->BlinkFrame();
    clock.Advance(1000);
    Pump();
    EXPECT_EQ(page->BlinkFrame(), blink);
    EXPECT_EQ(boxes.Unexpected(), 0);
}

// The PC's Wi-Fi as the program reaches it: NetworkManager's client, here a
// stand-in script in `dir` that lists one network, RX-Lab, and keeps the
// network its "connection up" joined (it refuses while the file "refuse"
// exists); the kernel's address notices, which no Wi-Fi adapter gives this
// test, come at once.
class NmcliWifi final : public platform::WifiProvider {
public:
    explicit NmcliWifi(const testsupport::TempDir& dir) : m_nm(Script(dir), 5000) {}
    bool ListAccessPoints(std::vector<platform::WifiAccessPoint>& out,
                          std::stop_token stop = {}) override {
        return m_nm.ListAccessPoints(out, std::move(stop));
    }
    platform::WifiServiceState ServiceState() override { return m_nm.ServiceState(); }
    std::string CurrentNetwork() override { return m_nm.CurrentNetwork(); }
    bool Join(const platform::WifiJoinRequest& request, std::string* error) override {
        return m_nm.Join(request, error);
    }
    int WaitForAddressChange(uint32_t) override { return 1; }
    bool ConnectedThroughLan() override { return true; }

private:
    static std::string Script(const testsupport::TempDir& dir) {
        const std::string path = dir.File("nmcli");
        std::ofstream(path) << "#!/bin/sh\n"
                               "cd '"
                            << dir.Path().string()
                            << "' || exit 9\n"
                               "case \"$*\" in\n"
                               "  *RUNNING,WIFI-HW,WIFI*) echo running:enabled:enabled ;;\n"
                               "  *ACTIVE,SSID*) [ -f joined ] && echo \"yes:$(cat joined)\"; "
                               "echo no:cafe ;;\n"
                               "  *SSID,BSSID,SIGNAL*) echo 'RX-Lab:AA\\:BB\\:CC\\:DD\\:EE\\:01:80:"
                               "WPA2:6:(none):pair_ccmp group_ccmp psk' ;;\n"
                               "  *' connection up '*) if [ -f refuse ]; then\n"
                               "    echo 'Error: Connection activation failed.'; exit 4; fi\n"
                               "    echo RX-Lab > joined ;;\n"
                               "esac\n"
                               "exit 0\n";
        ::chmod(path.c_str(), 0700);
        return path;
    }

    platform::NmWifiProvider m_nm;
};

class MainWindowWifiTest : public MainWindowTest {
protected:
    void PrepareFeatures(FeatureOptions& options) override {
        options.wifi = &wifi;
        options.wifiSettleMs = 0;
    }

    testsupport::TempDir wifiDir;
    NmcliWifi wifi{wifiDir};
};

// A quick connect through a profile that names its network, on the window's
// own path: the profile choice, the Wi-Fi join through nmcli, the connect,
// then the save. The network the join brought into use stays the profile's
// SSID; after a join nmcli refused, the save leaves it out.
TEST_F(MainWindowWifiTest, AQuickConnectKeepsTheNetworkItJoined) {
    engine->MutableSettings().autoWifi = true;
    client->connectResult = 0;
    const struct {
        const char* what;
        bool refused;
        const char* ssid;  // as saved
    } rows[] = {{"joined", false, "RX-Lab"}, {"join refused", true, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(wifiDir.File("joined"));
        if (row.refused) {
            std::ofstream(wifiDir.File("refuse")) << "\n";
        }
        WriteProfiles(
            "[1]\nProfileName=Lab\nSSID=RX-Lab\nServerIP=10.0.0.9\nUserName=ann\n"
            "WPAKey=secret\n");
        client->status = kVrxDisconnected;
        boxes.ThenType(18, ui::kIdOk);
        ASSERT_EQ(features->RunQuickProfile(), 0);
        const auto saved = ReadQuickProfiles(ProfilePath());
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].name, "Lab");
        EXPECT_EQ(saved[0].ssid, row.ssid);
    }
    EXPECT_EQ(boxes.Unexpected(), 0);
}

// The search command offers the quick profile first; a reached receiver
// ends the search there (no receiver choice follows).
TEST_F(MainWindowTest, TheSearchCommandConnectsThroughTheQuickProfile) {
    WriteProfiles("[1]\nProfileName=Office\nServerIP=10.0.0.7\nUserName=ann\n");
    client->calls.clear();
    client->status = kVrxDisconnected;
    client->connectResult = 0;
    const size_t before = boxes.Records().size();
    boxes.ThenType(18, ui::kIdOk);
    wm->Send(engine->Window(), platform::Message::Command(kCmdMenuSearch));
    ASSERT_EQ(boxes.Records().size(), before + 1);
    EXPECT_EQ(boxes.Records().back().type, 18);
    EXPECT_EQ(client->connectedTo, htonl(0x0A000007));
    EXPECT_TRUE(features->QuickProfiles().ProfileChosen());
    EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(MainWindowTest, TheRebootNoticeForgetsTheProfilesAndHidesTheWindow) {
    WriteProfiles("[1]\nProfileName=Office\nServerIP=10.0.0.7\n");
    boxes.ThenType(10, ui::kIdOk);
    features->ShowReceiverRebootNotice();
    ASSERT_EQ(boxes.Records().size(), 1u);
    const std::string text = boxes.Records()[0].text;
    EXPECT_EQ(text.find("%s"), std::string::npos) << text;
    EXPECT_NE(text.find("the Pemu-Quorvane sender will reboot"), std::string::npos) << text;
    EXPECT_NE(text.find("to the Pemu-Quorvane sender wireless network"), std::string::npos);
    EXPECT_EQ(boxes.Records()[0].title, "Info");
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
    EXPECT_FALSE(wm->IsVisible(engine->Window()));
    EXPECT_TRUE(features->QuickProfiles().ExitPending());
    EXPECT_TRUE(features->QuickProfiles().ReconnectFlag());

    // No file is nothing to delete; a folder in its place stays, refused.
    EXPECT_TRUE(features->QuickProfiles().ClearProfiles());
    std::filesystem::create_directories(ProfilePath() + "/inside");
    EXPECT_FALSE(features->QuickProfiles().ClearProfiles());
    EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
    EXPECT_EQ(boxes.Unexpected(), 0);
}

// The open list's window takes the height its bottom edge was dragged to,
// keeps its width (its buttons and rows span it) and shows as many rows as
// fit; closing the list gives the page its own height back.
TEST_F(MainWindowTest, TheListPanelFollowsTheWindowHeight) {
    std::vector<ReceiverRow> rows;
    for (int i = 0; i < 7; ++i) {
        rows.push_back({"Room " + std::to_string(i), "10.0.1." + std::to_string(i + 1)});
    }
    page->FillReceiverList(rows);
    ui::CQKListView* list = page->ListView();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->RowCount(), 7);
    page->OnDeviceListButton();
    ASSERT_TRUE(page->ListShown());
    struct Case {
        int height;
        int firstBefore;
        int firstAfter;
        int shown;
    };
    const Case cases[] = {
        {206, 5, 4, 3},  // 3 rows: the last page is full
        {206, 1, 1, 3},
        {406, 2, 0, 13},  // every row fits
        {165, -2, 0, 0},  // lower than one row: none shown, first row at 0
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.height << " from " << t.firstBefore);
        list->SetFirstVisible(t.firstBefore);
        page->LayoutListPanel(0, t.height);
        EXPECT_EQ(list->FirstVisible(), t.firstAfter);
        EXPECT_EQ(list->VisibleRows(), t.shown);
        EXPECT_EQ(wm->GetRect(engine->Window())->Width(), kMainWidth);
        EXPECT_EQ(wm->GetRect(engine->Window())->Height(), t.height);
        EXPECT_EQ(wm->GetRegion(engine->Window())->Bounds(),
                  (platform::Rect{0, 0, kMainWidth, t.height}));
    }
    // Drawn to its new bottom: the page's ground under the veil goes on
    // below the two-tile background.
    page->LayoutListPanel(0, 390);
    page->DrawPage();
    const platform::Surface* shown = headless->State(engine->Window())->presented.get();
    ASSERT_NE(shown, nullptr);
    ASSERT_GE(shown->Height(), 390);
    for (int x : {3, 200, 520}) {
        EXPECT_EQ(shown->PixelAt(x, 385), shown->PixelAt(x, kTwoTileHeight - 1)) << x;
    }
    page->OnDeviceListButton();  // closed
    EXPECT_EQ(wm->GetRect(engine->Window())->Width(), kMainWidth);
    EXPECT_EQ(wm->GetRect(engine->Window())->Height(), kTwoTileHeight);
    EXPECT_EQ(wm->GetRegion(engine->Window())->Bounds(), MainWindowRegion(false).Bounds());
    EXPECT_EQ(list->ShownRows(), ui::CQKListView::kShownRows);
}

// The receiver list panel scrolls by the wheel and by Up and Down, as the
// window's own input gives them, never past its ends; only then does its
// bottom edge resize the window.
TEST_F(MainWindowTest, TheOpenListScrollsByWheelAndKeys) {
    std::vector<ReceiverRow> rows;
    for (int i = 0; i < 9; ++i) {
        rows.push_back({"Room " + std::to_string(i), "10.0.2." + std::to_string(i + 1)});
    }
    page->FillReceiverList(rows);
    EXPECT_FALSE(page->AllowsResize());
    page->OnDeviceListButton();
    ASSERT_TRUE(page->ListShown());
    EXPECT_TRUE(page->AllowsResize());
    ui::CQKListView* list = page->ListView();
    ASSERT_NE(list, nullptr);
    list->SetFirstVisible(0);
    auto wheel = [&](int steps) {
        platform::Message m;
        m.kind = platform::MessageKind::kWheel;
        m.param = steps;
        wm->Send(engine->Window(), m);
    };
    auto key = [&](platform::Key k) {
        platform::Message m;
        m.kind = platform::MessageKind::kKeyDown;
        m.key = k;
        wm->Send(engine->Window(), m);
    };
    const int shown = list->VisibleRows();
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 9);
    wheel(1);  // away from the user at the top: nothing
    EXPECT_EQ(list->FirstVisible(), 0);
    wheel(-1);
    EXPECT_EQ(list->FirstVisible(), 1);
    key(platform::Key::kDown);
    EXPECT_EQ(list->FirstVisible(), 2);
    key(platform::Key::kUp);
    EXPECT_EQ(list->FirstVisible(), 1);
    for (int i = 0; i < 20; ++i) {
        wheel(-1);
    }
    EXPECT_EQ(list->FirstVisible(), 9 - shown);  // the last row shows, no further
    page->OnDeviceListButton();
    EXPECT_FALSE(page->AllowsResize());
}

// The open receiver list is the search's list page: the list's own passes
// fill it (their results are kept only on the list page) and the main
// page's passes rest; closing the list or choosing a receiver ends it.
TEST_F(MainWindowTest, TheOpenListIsTheSearchsListPage) {
    page->FillReceiverList({{"Room A", "10.0.2.1"}, {"Room B", "10.0.2.2"}});
    EXPECT_FALSE(engine->Search().ListPage());
    page->OnDeviceListButton();
    EXPECT_TRUE(engine->Search().ListPage()) << "opened";
    page->OnDeviceListButton();
    EXPECT_FALSE(engine->Search().ListPage()) << "closed";
    page->OnDeviceListButton();
    ASSERT_TRUE(engine->Search().ListPage());
    page->OnReceiverListSelect();  // no row chosen: the list closes all the same
    EXPECT_FALSE(engine->Search().ListPage()) << "chosen";
}

// The window with a real settings file.
class MainWindowWithFeaturesTest : public MainWindowTest {
protected:
    void PrepareServices() override {
        std::filesystem::create_directories(services.paths.configFolder);
        std::ofstream(services.paths.settingsFile, std::ios::binary) << "[Quorvane_Sender]\n";
        settings = std::make_unique<SettingsFile>(services.paths, nullptr);
        services.settingsFile = settings.get();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        settings.reset();
    }
    // Another start hands over a presentation to 10.0.0.7: the command
    // runner's own client logs in and projects; the main client only names
    // the receiver. That client, answering with a conference of three.
    // The command file's action (a Presentation, or a Login alone) to a
    // receiver with a conference of three; its client, null when none.
    RecordingClient* HandOverPresentation(const char* action = "Presentation") {
        laterConnectResult = 0;
        EXPECT_EQ(
            engine->Runner()->Run({.action = action, .ip = "10.0.0.7", .id = "0", .code = "6049"}),
            1);
        if (later.size() != 1u) {
            return nullptr;
        }
        const std::vector<uint8_t> answer =
            receiver_sim::ConferenceAnswer(receiver_sim::SampleConference(3));
        later[0]->forwardReply.assign(answer.begin() + 16, answer.end());
        return later[0];
    }

    std::unique_ptr<SettingsFile> settings;
};

TEST_F(MainWindowWithFeaturesTest, AMenuCommandReachesTheFeaturesThroughTheEngine) {
    EXPECT_EQ(settings->ReadSetting("JpegQuality"), "");
    // Posted to the window (any thread's way), dispatched by the engine,
    // handled by the menu commands, written through the host.
    wm->PostCommand(engine->Window(), 2019);
    Pump();
    EXPECT_EQ(settings->ReadSetting("JpegQuality"), "85");
    host->PostCommand(2018);
    Pump();
    EXPECT_EQ(settings->ReadSetting("JpegQuality"), std::to_string(kNormalJpegQuality));
    // An id no feature takes is refused; the engine's own ids stay its own.
    EXPECT_FALSE(features->OnCommand(999));
    EXPECT_FALSE(page->OnPageCommand(999));
    EXPECT_FALSE(features->IsUsbSharingOn());
    EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(MainWindowWithFeaturesTest, AHandedOverLoginIsTheSessionAndItsConferenceFillsTheTiles) {
    // The command file's projection, started while the session holds no
    // login, is the session's: its client is the session's from then on,
    // and the session projects.
    RecordingClient* handed = HandOverPresentation();
    ASSERT_NE(handed, nullptr);
    ASSERT_NE(handed->GetStatus(), kVrxDisconnected);
    EXPECT_EQ(page->SessionClient(), handed);
    EXPECT_EQ(engine->Session().State(), SessionState::kProjecting);

    // The refresh's tick asks for the conference through the session's
    // client; its three senders become the tiles of the tall window, and
    // the engine keeps the tall size for its hidden window.
    engine->OnTimer(kTimerConference);
    features->Conference().WaitForWorkersForTest();
    Pump();
    ASSERT_EQ(page->Positions().size(), 3u);
    EXPECT_TRUE(page->Connected());
    EXPECT_TRUE(page->FourTiles());
    EXPECT_TRUE(engine->TallSize());
    EXPECT_EQ(wm->GetRect(engine->Window())->Height(), 400);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Shown(kNameFirst + k)) << k;
        EXPECT_EQ(page->FindWidget(kNameFirst + k)->Caption(), page->Positions()[k].displayName);
    }
    EXPECT_EQ(page->Positions()[0].state, kPositionProjecting);
}

// The search takes a handed-over login for the session's (its choice ended
// with the receiver the runner logged in to): on that move the features
// read the receiver's conference at once, through the runner's client that
// the session took over, not through the main client.
TEST_F(MainWindowWithFeaturesTest, ATakenOverLoginReadsItsConferenceThroughTheHandedClient) {
    RecordingClient* handed = HandOverPresentation("Login");
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(page->SessionClient(), client);  // a login alone is not taken yet
    engine->Session().BeginConnecting();
    engine->Session().TakeOverLogin(handed);
    EXPECT_EQ(engine->Session().State(), SessionState::kLoggedIn);
    EXPECT_EQ(page->SessionClient(), handed);
    features->Conference().WaitForWorkersForTest();
    Pump();
    EXPECT_EQ(handed->Forwarded().size(), 1u);
    EXPECT_TRUE(client->Forwarded().empty());
    ASSERT_EQ(page->Positions().size(), 3u);
    EXPECT_TRUE(page->FourTiles());
}

// A code set through the settings panel's Change Password is stored and
// handed to the sender server (which listens with it from now on), as the
// menu's Change password does; cleared, the server stops listening.
TEST_F(MainWindowWithFeaturesTest, ACodeSetInTheSettingsPanelReachesTheSenderServer) {
    for (const char* code : {"5555", ""}) {
        SCOPED_TRACE(code);
        client->calls.clear();
        boxes.ThenType(33, ui::kIdOk, [code](ui::ModalDialog& d) {
            static_cast<ui::CQKCommonDlg&>(d).SetLoginCode(code);
        });
        page->OnSettingsPanel();
        EXPECT_EQ(settings->ReadSetting("LoginCode"), code);
        EXPECT_EQ(features->LoginCode().Code(), code);
        const std::string handed = *code ? std::string("code(2,") + code + ")" : "code(0,)";
        EXPECT_EQ(client->calls, std::vector<std::string>{handed});
    }
}

// A receiver added by address (the menu's manual add, through the
// program's own host): the title names it as soon as the login is through,
// before any conference answer or thumbnail.
TEST_F(MainWindowWithFeaturesTest, AManualAddNamesTheAddedReceiverOnTheTitleAtOnce) {
    page->ShowReceiverName("Room A");
    client->connectResult = 0;
    const char name[] = "Room B";
    std::memcpy(client->announce.bytes + DevAnnounce::kNameOffset, name, sizeof name - 1);
    client->announce.bytes[DevAnnounce::kCodeModeOffset] = 1;  // the sender keeps the code
    boxes.ThenType(32, ui::kIdOk, [](ui::ModalDialog& d) {
        static_cast<ui::CQKCommonDlg&>(d).SetIpv4(htonl(0x0A000008));
    });
    ASSERT_TRUE(features->OnCommand(kCmdManualAddDevice));
    EXPECT_EQ(client->connectedTo, htonl(0x0A000008));
    EXPECT_EQ(page->FindWidget(kDeviceNameTextId)->Caption(), "Room B");
    features->Conference().WaitForWorkersForTest();
    EXPECT_EQ(boxes.Unexpected(), 0);
}

// The commands the main window is given, as they are dispatched.
class CommandWatch final : public platform::MessageObserver {
public:
    void OnObservedMessage(platform::WindowId, const platform::Message& msg) override {
        if (msg.kind == platform::MessageKind::kCommand) {
            commands.push_back(msg.code);
        }
    }
    size_t Count(uint32_t id) const {
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), id));
    }
    std::vector<uint32_t> commands;
};

TEST_F(MainWindowWithFeaturesTest, TheApClientSetupCommandReachesTheFeatures) {
    const platform::WindowId window = engine->Window();
    CommandWatch watch;
    ASSERT_TRUE(wm->AddMessageObserver(window, &watch));
    // OK: the exit waits for the receiver's reboot; the network-quality
    // timer ends and the USB-sharing notice closes.
    wm->SetTimer(window, kTimerNetQuality, 1000);
    boxes.ThenType(21, ui::kIdOk);
    wm->PostCommand(window, kCmdApClientSetup);
    Pump();
    ASSERT_EQ(boxes.Records().size(), 1u);
    EXPECT_EQ(boxes.Records()[0].title, "AP-Client Setup");
    EXPECT_TRUE(features->QuickProfiles().ExitPending());
    EXPECT_FALSE(wm->KillTimer(window, kTimerNetQuality));
    EXPECT_EQ(watch.Count(kCmdCloseUsbNotice), 1u);
    // Cancel: nothing pending, the timer and the notice left alone.
    wm->SetTimer(window, kTimerNetQuality, 1000);
    boxes.ThenType(21, ui::kIdCancel);
    EXPECT_TRUE(features->OnCommand(kCmdApClientSetup));
    EXPECT_FALSE(page->OnPageCommand(kCmdApClientSetup));  // not the page's
    Pump();
    EXPECT_FALSE(features->QuickProfiles().ExitPending());
    EXPECT_TRUE(wm->KillTimer(window, kTimerNetQuality));
    EXPECT_EQ(watch.Count(kCmdCloseUsbNotice), 1u);
    EXPECT_EQ(boxes.Unexpected(), 0);
    EXPECT_EQ(boxes.TypeMismatches(), 0);
    wm->RemoveMessageObserver(window, &watch);
}

// USB sharing wanted (the setting's default), against the simulated
// receiver's USB side: a click on this PC's tile takes the program's one
// path. The conference is read again, the devices are shared, and only then
// does the projection start; the click that stops it gives the devices back
// first.
class MainWindowSharingUsbTest : public MainWindowWithFeaturesTest {
protected:
    void PrepareFeatures(FeatureOptions& options) override {
        options.usbControl = &usb.control;
        options.usb = usb.config;
    }

    testsupport::TempDir usbDir;
    featuretest::UsbSharingRig usb{usbDir.Path()};
};

TEST_F(MainWindowSharingUsbTest, TheOwnTileSharesTheDevicesBeforeItProjects) {
    namespace wire = receiver_sim::zampwire;
    ASSERT_TRUE(usb.ok);
    ASSERT_TRUE(engine->Settings().enableZamp);
    const std::vector<uint8_t> answer =
        receiver_sim::ConferenceAnswer({{"me", kOwnAddress, 0}, {"b", 0x0A000002, 0}});
    client->forwardReply.assign(answer.begin() + 16, answer.end());
    std::vector<std::string> order;
    client->onCall = [&](const std::string& call) {
        order.push_back(call + " bound " + std::to_string(usb.sim.CountOf(wire::kBindReq)) +
                        " unbound " + std::to_string(usb.sim.CountOf(wire::kUnbindReq)));
    };
    boxes.ThenType(26, ui::kIdOk).ThenType(26, ui::kIdOk);  // the please-wait notices
    Connect({Record("me", kOwnAddress, 0), Record("b", 0x0A000002, 0)});
    client->receiverAddress = htonl(0x7F000001);  // where the USB side listens
    ClickAt(120, 100);
    EXPECT_EQ(order, (std::vector<std::string>{"forward bound 0 unbound 0",
                                               "start(128) bound 1 unbound 0"}));
    EXPECT_TRUE(features->IsUsbSharingOn());
    EXPECT_EQ(page->Positions()[0].state, kPositionProjecting);
    order.clear();
    ClickAt(120, 100);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].substr(0, 4), "stop");
    EXPECT_NE(order[0].find("unbound 1"), std::string::npos) << order[0];
    EXPECT_FALSE(features->IsUsbSharingOn());
    EXPECT_EQ(boxes.Unexpected(), 0);
    EXPECT_TRUE(usb.sim.ProtocolErrors().empty());
    client->onCall = nullptr;  // the engine's own ending stops the client too
}

}  // namespace
}  // namespace pemuapp
