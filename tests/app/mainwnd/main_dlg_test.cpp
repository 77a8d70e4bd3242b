// The main dialog's engine on the headless window layer with a fake clock,
// scripted dialogs and recorded window parts: the exit paths, the receiver
// list filter, the error table, the timers, and (against the receiver
// simulator) login, presentation and the exit question while projecting.
#include "app/mainwnd/main_dlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/res/translator.h"
#include "app/settings/registry_store.h"
#include "app/settings/settings_file.h"
#include "app/startup/command_runner.h"
#include "platform/audio/fake_audio_endpoint.h"
#include "platform/dynload.h"
#include "platform/fake_clock.h"
#include "platform/window/headless_backend.h"
#include "tests/app/client/sim_rig.h"
#include "tests/support/TempDir.h"
#include "tests/ui/dialogs/scripted_dialog_runner.h"
#include "tests/vrxclientsdk/VRXClient/facade_test_env.h"
#include "ui/dialogs/common_dialog_window.h"
#include "ui/dialogs/settings_pages.h"
#include "vrxclientsdk/VRPClient/Logger.h"
#include "vrxclientsdk/VRXClient/capture/FrameBufferBase.h"

namespace pemuapp {
namespace {

using platform::Message;

// A client that counts the screen refreshes the timers ask for.
class CountingClient : public CQKVRXClientEx {
public:
    // The library's threads end while this object is still whole.
    ~CountingClient() override { Shutdown(); }
    int RefreshScreenImage() override {
        ++refreshes;
        return 0;
    }
    int GetStatus() override { return status >= 0 ? status : CQKVRXClientEx::GetStatus(); }
    int GetMediaDuration() override { return duration; }
    // Notes the clock when a start request goes out, then starts.
    int StartPlayImage(uint8_t mode) override {
        startTimes.push_back(clock ? clock->NowMs() : 0);
        return CQKVRXClientEx::StartPlayImage(mode);
    }
    platform::FakeClock* clock = nullptr;
    std::vector<uint64_t> startTimes;
    int refreshes = 0;
    int status = -1;  // -1: the facade's
    int duration = 0;
};

// The rest of the window as the engine sees it (the page and the
// features), recorded; it also hears the session's moves ("idle ->
// connecting", ...) as the page and the features do.
class RecordingParts : public MainWindowParts, public EngineFeatures, public SessionObserver {
public:
    void BuildMainPage() override {}
    void FillReceiverList(const std::vector<ReceiverRow>& rows) override { lists.push_back(rows); }
    void ShowReceiverName(const std::string& name) override { shownNames.push_back(name); }
    void RefreshTiles(int argument) override { tileRefreshes.push_back(argument); }
    void AnimateWidget(uint32_t) override {}
    bool PaintMainWindow(const platform::Rect&) override { return false; }
    void LayoutForHeight(int height) override { heights.push_back(height); }
    bool AllowsResize() override { return allowResize; }
    bool IsDeviceNameEditVisible() override { return editVisible; }
    std::string DeviceNameEditText() override { return editText; }
    void SetDeviceNameEditText(const std::string& text) override { editText = text; }
    void SetDeviceName(const std::string& name) override {
        calls.push_back("SetDeviceName " + name);
    }
    void HideDeviceNameEdit() override {
        editVisible = false;
        calls.push_back("HideDeviceNameEdit");
    }
    void CancelDeviceNameEdit() override {
        editVisible = false;
        calls.push_back("CancelDeviceNameEdit");
    }
    platform::WindowId DeviceNameEditWindow() override { return editWindow; }
    void ScrollReceiverList(int rows) override {
        calls.push_back("ScrollReceiverList " + std::to_string(rows));
    }
    void RefreshSenderStatus() override { calls.push_back("RefreshSenderStatus"); }
    bool ShowCommandMenu(platform::Point) override { return false; }
    bool RunUpdateCheck() override {
        steps.push_back("update check");
        return updateTaken;
    }
    void TellDesktopSession() override { steps.push_back("desktop session"); }
    void ShowFirstStartDialog() override { steps.push_back("first start"); }
    void SetupSenderIdentity() override { steps.push_back("sender identity"); }
    void CheckResolution() override { steps.push_back("resolution"); }
    void CheckStartFirst(int osCode) override {
        steps.push_back("start first " + std::to_string(osCode));
    }
    bool OnTimer(uint32_t id) override {
        timers.push_back(id);
        return id == kTimerConference;  // the features' own
    }
    void RestartConferenceRefresh() override { conference.push_back("restart"); }
    void StopConferenceRefresh() override { conference.push_back("stop"); }
    bool OnPageCommand(uint32_t) override { return false; }
    bool OnCommand(uint32_t id) override {
        commands.push_back(id);
        return false;
    }
    void ShowReceiverRebootNotice() override { calls.push_back("ShowReceiverRebootNotice"); }
    int RunQuickProfile() override {
        calls.push_back("RunQuickProfile");
        return quickProfileResult;
    }
    void OnSessionStateChanged(SessionState from, SessionState to) override {
        moves.push_back(std::string(SessionStateName(from)) + " -> " +
                        std::string(SessionStateName(to)));
    }
    // How often the session made the move `move`.
    size_t Moves(const std::string& move) const {
        return static_cast<size_t>(std::count(moves.begin(), moves.end(), move));
    }

    bool updateTaken = false;
    std::vector<std::string> steps;  // the start-up steps handed on
    int quickProfileResult = -1;
    std::vector<int> tileRefreshes;
    std::vector<uint32_t> timers;         // the timer ticks handed to the features
    std::vector<std::string> conference;  // the conference refresh restarted, stopped
    platform::WindowId editWindow;
    bool allowResize = false;
    std::vector<int> heights;
    std::vector<std::vector<ReceiverRow>> lists;
    std::vector<std::string> shownNames;
    std::vector<std::string> calls;
    std::vector<uint32_t> commands;  // the commands handed to the features
    std::vector<std::string> moves;  // the session's moves
    bool editVisible = false;
    std::string editText;
};

class MainDlgTest : public testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 1024, 768});
        headless = backend.get();
        wm = platform::WindowManager::Create(std::move(backend), &clock);
        ASSERT_NE(wm, nullptr);
        headless->SetIdleHandler([this](int timeoutMs) {
            if (timeoutMs >= 0) {
                clock.Advance(static_cast<uint64_t>(timeoutMs));
            }
        });
        services.paths = SenderPaths::Under(dir.File("config"), dir.File("data"));
        services.runner = &boxes;
        services.actions = &actions;
        services.userName = "ann";
        services.makeClient = [this]() -> std::unique_ptr<CQKVRXClientEx> {
            auto client = std::make_unique<CountingClient>();
            ++clientsMade;
            if (!mainClient) {
                mainClient = client.get();  // the first client made is the main one
            }
            return client;
        };
    }
    void TearDown() override {
        dlg.reset();
        wm.reset();
    }
    void MakeDialog() {
        dlg = std::make_unique<CQKinMainDlg>(*wm, parts, services);
        dlg->AttachFeatures(parts);
        dlg->Session().AddObserver(parts);
        ASSERT_TRUE(dlg->Create());
    }
    // Runs due timers and posted messages after `ms` of the fake clock.
    void Advance(uint64_t ms) {
        clock.Advance(ms);
        wm->PumpPending(platform::PumpKind::kAll);
    }

    testsupport::TempDir dir;
    platform::FakeClock clock{100000};
    platform::HeadlessBackend* headless = nullptr;
    std::unique_ptr<platform::WindowManager> wm;
    ui::ScriptedDialogRunner boxes;
    RecordingParts parts;
    CommandActionQueue actions;
    CQKinMainDlg::Services services;
    CountingClient* mainClient = nullptr;
    std::atomic<int> clientsMade{0};
    std::unique_ptr<CQKinMainDlg> dlg;
};

TEST_F(MainDlgTest, EveryExitPathOfAnIdleSenderEndsWithoutAQuestion) {
    const struct {
        const char* what;
        Message msg;
        bool commandFile;
    } rows[] = {
        {"menu 2015", Message::Command(2015), false},
        {"close request", Message::Close(), false},
        {"command 10391", Message::Command(kCmdAutoExit), false},
        {"command file", Message::Command(kCmdProcessCommandFile), true},
    };
    for (const auto& row : rows) {
        mainClient = nullptr;
        MakeDialog();
        EXPECT_FALSE(dlg->Exiting());
        if (row.commandFile) {
            actions.Push({"Exit", "", "", "", "", ""});
        }
        wm->Send(dlg->Window(), row.msg);
        EXPECT_TRUE(dlg->Exiting()) << row.what;
        EXPECT_TRUE(boxes.Records().empty()) << row.what;
        dlg.reset();
    }
}

TEST_F(MainDlgTest, WithoutLogFileThereIsNoLogAndLogPathIsEmpty) {
    MakeDialog();
    EXPECT_EQ(dlg->AppLog(), nullptr);
    std::ifstream registry(services.paths.registryFile);
    std::stringstream text;
    text << registry.rdbuf();
    EXPECT_NE(text.str().find("LogPath="), std::string::npos);
    EXPECT_EQ(text.str().find("LogPath=/"), std::string::npos);
}

// The dialogs the main dialog opens draw from the program's skin: without it
// every page would be blank.
TEST_F(MainDlgTest, DialogsGetTheProgramsSkin) {
    MakeDialog();
    const ui::DialogEnvironment& env = dlg->DialogEnv();
    ASSERT_NE(env.skin, nullptr);
    EXPECT_EQ(env.skinFolder, platform::ProgramFolder());
    EXPECT_NE(env.skin->Bitmap(5175), nullptr);  // the search page's background
}

TEST_F(MainDlgTest, LogFileGivesTheApplicationLogInOurLogFolder) {
    services.settings.logFile = "QuorvaneSender.log";
    MakeDialog();
    ASSERT_NE(dlg->AppLog(), nullptr);
    dlg.reset();
    std::ifstream log(services.paths.logFolder + "/Quorvane Sender_App.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Quorvane Sender Log"), std::string::npos);
    EXPECT_NE(text.str().find("OnInitDialog():END"), std::string::npos);
    EXPECT_NE(text.str().find("End of Quorvane Sender Log"), std::string::npos);
}

// The tray: the skin's picture of the session state (not a blank icon), and
// its menu in the language in use, also after the language changes.
TEST_F(MainDlgTest, TrayShowsTheSkinsPictureAndSpeaksTheLanguageInUse) {
    services.settings.languageId = "English";
    services.settings.firstTimeStartApplication = false;
    MakeDialog();
    const platform::HeadlessBackend::TrayIcon* icon =
        headless->Tray(dlg->Window(), ui::kTrayIconId);
    ASSERT_NE(icon, nullptr) << "no tray icon";
    EXPECT_NE(icon->picture, nullptr) << "the tray icon has no picture";
    const std::vector<ui::MenuItem>& items = dlg->TrayMenu().Items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().text, "Exit");
    dlg->ApplyLanguageName("German");
    EXPECT_EQ(dlg->TrayMenu().Items().back().text, "Beenden");
    EXPECT_EQ(dlg->TrayMenu().Items().front().text, "Passwort ändern");
}

// The interface language at start: LANG of the registry file over
// LanguageID; an unknown code gives English.
TEST_F(MainDlgTest, LangInTheRegistryFileIsTheLanguage) {
    const struct {
        const char* lang;  // nullptr: none kept
        const char* name;
    } rows[] = {{"ko_KO", "Korean"}, {"en_GB", "English"}, {nullptr, "German"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang ? row.lang : "no LANG");
        std::filesystem::remove(services.paths.registryFile);
        if (row.lang) {
            std::filesystem::create_directories(services.paths.configFolder);
            RegistryStore(services.paths.registryFile)
                .SetValue(kEnvironmentKey, kLanguageValue, row.lang);
        }
        services.settings.languageId = "German";
        services.settings.firstTimeStartApplication = false;
        MakeDialog();
        EXPECT_EQ(dlg->LanguageName(), row.name);
        dlg.reset();
    }
}

// The language of a start that is not the first: LANG of the registry file,
// else LanguageID of the settings file, else the user's locale when a
// catalog speaks it, else English; its catalog speaks from the start (the
// texts of every window come from it).
TEST_F(MainDlgTest, StartLanguageIsLangThenLanguageIdThenTheLocaleThenEnglish) {
    const char* savedLcAll = std::getenv("LC_ALL");
    const std::string oldLcAll = savedLcAll ? savedLcAll : "";
    const struct {
        const char* lang;      // LANG of the registry file; nullptr: none
        const char* settings;  // LanguageID; nullptr: the file has none
        const char* locale;    // LC_ALL
        const char* name;
        const char* info;  // how the string "Info" reads then
    } rows[] = {
        {"de_DE", "French", "ja_JP.UTF-8", "German", "Info"},
        {nullptr, "French", "ja_JP.UTF-8", "French", "Information"},
        {nullptr, "Klingon", "ja_JP.UTF-8", "English", "Info"},  // not a name of the table
        {nullptr, nullptr, "ja_JP.UTF-8", "Japanese", "情報"},
        {nullptr, nullptr, "nl_NL.UTF-8", "English", "Info"},  // no catalog speaks Dutch
        {nullptr, nullptr, "C", "English", "Info"},
    };
    std::filesystem::create_directories(services.paths.configFolder);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.lang ? row.lang : "-") + " " +
                     (row.settings ? row.settings : "-") + " " + row.locale);
        std::filesystem::remove(services.paths.registryFile);
        if (row.lang) {
            RegistryStore(services.paths.registryFile)
                .SetValue(kEnvironmentKey, kLanguageValue, row.lang);
        }
        std::string text = "[Quorvane_Sender]\nFirstTimeStartApplication=false\n";
        if (row.settings) {
            text += std::string("LanguageID=") + row.settings + "\n";
        }
        std::ofstream(services.paths.settingsFile, std::ios::binary) << text;
        SettingsFile settings(services.paths, nullptr);
        services.settingsFile = &settings;
        services.settings.languageId = row.settings ? row.settings : "English";
        services.settings.firstTimeStartApplication = false;
        setenv("LC_ALL", row.locale, 1);
        MakeDialog();
        EXPECT_EQ(dlg->LanguageName(), row.name);
        EXPECT_EQ(appres::Translator::LoadString(65291), row.info);
        // Nothing is kept: the choice of a later start is made the same way.
        EXPECT_EQ(settings.ReadSetting("LanguageID"), row.settings ? row.settings : "");
        dlg.reset();
        services.settingsFile = nullptr;
    }
    if (savedLcAll) {
        setenv("LC_ALL", oldLcAll.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    appres::Translator::ResetForTest();
}

// The library log of LogFile: a name in our log folder; an absolute path
// (the log tool writes one) as it is, so the tool finds the log it names.
TEST_F(MainDlgTest, LibraryLogGoesWhereLogFileSays) {
    const std::string absolute = dir.File("elsewhere") + "/Pemu Quorvane Sender_SDK.log";
    std::filesystem::create_directories(dir.File("elsewhere"));
    const struct {
        std::string setting, file;
    } rows[] = {
        {"lib.log", services.paths.logFolder + "/lib.log"},
        {absolute, absolute},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        EXPECT_EQ(services.paths.LibraryLogPath(row.setting), row.file);
        services.settings.logFile = row.setting;
        MakeDialog();
        dlg.reset();
        EXPECT_TRUE(std::filesystem::exists(row.file));
    }
}

TEST_F(MainDlgTest, StartupStepsRunAfterTheStartPauseAndShowTheWindow) {
    services.discoverySeconds = 0;
    MakeDialog();
    EXPECT_FALSE(wm->IsVisible(dlg->Window()));
    Advance(1400);
    EXPECT_FALSE(wm->IsVisible(dlg->Window()));  // timer 249 keeps it hidden
    Advance(100);
    wm->PumpPending(platform::PumpKind::kAll);
    EXPECT_TRUE(wm->IsVisible(dlg->Window()));
    // The search page came up through the receiver choice (aborted here).
    EXPECT_EQ(parts.Moves("idle -> connecting"), 1u);
    EXPECT_EQ(dlg->Session().State(), SessionState::kIdle);
    ASSERT_FALSE(boxes.Records().empty());
    EXPECT_EQ(boxes.Records().front().type, 28);
}

// The initialisation hands on the first start's defaults (with this
// system's code); after the start pause the start-up steps come in their
// order: the update check, the word on the desktop session, the first start's login code (on a
// first start only), the sender's identity, the resolution question; an update taken ends the
// program there.
TEST_F(MainDlgTest, TheStartupStepsComeInTheirOrder) {
    services.discoverySeconds = 0;
    const struct {
        const char* what;
        bool firstStart;
        bool updateTaken;
        std::vector<std::string> steps;
    } rows[] = {
        {"a later start",
         false,
         false,
         {"update check", "desktop session", "sender identity", "resolution"}},
        {"the first start",
         true,
         false,
         {"update check", "desktop session", "first start", "sender identity", "resolution"}},
        {"an update taken", true, true, {"update check"}},
    };
    for (const auto& row : rows) {
        services.settings.firstTimeStartApplication = row.firstStart;
        parts.updateTaken = row.updateTaken;
        parts.steps.clear();
        MakeDialog();
        Advance(1400);
        // The initialisation's own step; the others not before the pause.
        EXPECT_EQ(parts.steps, std::vector<std::string>{"start first 19"}) << row.what;
        parts.steps.clear();
        Advance(100);
        wm->PumpPending(platform::PumpKind::kAll);
        EXPECT_EQ(parts.steps, row.steps) << row.what;
        EXPECT_EQ(dlg->Exiting(), row.updateTaken) << row.what;
        dlg.reset();
    }
}

TEST_F(MainDlgTest, StartPlayCommandRefreshesSixTimesOnTimer213) {
    MakeDialog();
    ASSERT_NE(mainClient, nullptr);
    dlg->Session().TakeOverLogin(dlg->Client());  // a login of its own
    wm->Send(dlg->Window(), Message::Command(kCmdStartPlayImage));
    EXPECT_EQ(dlg->Session().PlayPositionWord(), 0x80040000u);  // full screen before any start
    EXPECT_TRUE(dlg->Session().IsProjecting());
    for (int i = 0; i < 20; ++i) {
        Advance(100);
    }
    EXPECT_EQ(mainClient->refreshes, 6);
}

TEST_F(MainDlgTest, RefreshBurstIsTenSteps) {
    MakeDialog();
    ASSERT_NE(mainClient, nullptr);
    // The start of a full-screen projection with automatic coding.
    wm->Send(dlg->Window(), Message::User(kClientEventMessage,
                                          static_cast<int64_t>(ClientEvent::kStartPlayImage)));
    for (int i = 0; i < 40; ++i) {
        Advance(50);
    }
    EXPECT_EQ(mainClient->refreshes, 10);
}

TEST_F(MainDlgTest, MediaProgressFollowsTheDurationAndSkipsAnUnknownOne) {
    MakeDialog();
    ASSERT_NE(mainClient, nullptr);
    mainClient->status = kVrxMediaPlaying;
    const struct {
        int duration;
        float afterThree;
    } rows[] = {{0, 0.0f}, {-5, 0.0f}, {97, 6.0f}};
    for (const auto& row : rows) {
        mainClient->duration = row.duration;
        wm->SetTimer(dlg->Window(), kTimerMediaProgress, 1000);
        for (int i = 0; i < 3; ++i) {
            Advance(1000);
        }
        EXPECT_FLOAT_EQ(dlg->Session().MediaProgress(), row.afterThree) << row.duration;
        mainClient->status = kVrxIdle;  // the file ends: back to 0, timer stopped
        Advance(1000);
        EXPECT_EQ(dlg->Session().MediaProgress(), 0.0f);
        mainClient->status = kVrxMediaPlaying;
    }
}

// --- against the receiver simulator ------------------------------------------

class MainDlgSimTest : public MainDlgTest {
protected:
    void SetUp() override {
        MainDlgTest::SetUp();
        ASSERT_TRUE(rig.ok);
        services.settings.codecType = kCodecJpeg;
        services.makeClient = [this]() -> std::unique_ptr<CQKVRXClientEx> {
            auto client = std::make_unique<CountingClient>();
            client->clock = &clock;
            SimRig::Prepare(*client);
            if (!mainClient) {
                mainClient = client.get();
            }
            return client;
        };
    }
    std::vector<int> BoxTypes() {
        std::vector<int> types;
        for (const ui::DialogRecord& r : boxes.Records()) {
            types.push_back(r.type);
        }
        return types;
    }

    SimRig rig{224};
    const std::string& address = rig.address;
};

ui::ScriptedDialogRunner::Fill Code(const char* code) {
    return [code](ui::ModalDialog& d) { static_cast<ui::CQKCommonDlg&>(d).SetLoginCode(code); };
}

TEST_F(MainDlgSimTest, AWrongCodeIsToldAndAskedAgainUntilTheRightOne) {
    boxes.ThenType(6, ui::kIdOk, Code("1111"))
        .ThenType(10, ui::kIdOk)
        .ThenType(6, ui::kIdOk, Code("6049"));
    MakeDialog();
    ASSERT_TRUE(dlg->Session().LoginToReceiver(address));
    EXPECT_EQ(BoxTypes(), (std::vector<int>{6, 10, 6}));
    EXPECT_EQ(boxes.Records()[1].text, "Incorrect LOGIN CODE");
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxIdle);
    EXPECT_EQ(dlg->Client()->receiverName, "Receiver " + address);
    EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(MainDlgSimTest, CancelAndUnreachableEndTheLogin) {
    boxes.ThenType(6, ui::kIdCancel);
    MakeDialog();
    EXPECT_FALSE(dlg->Session().LoginToReceiver(address));
    rig.sim.reset();  // nobody answers any more
    EXPECT_FALSE(dlg->Session().LoginToReceiver(address));
    EXPECT_FALSE(dlg->Session().LoginToReceiver(""));  // no receiver kept: nothing to connect to
    ASSERT_EQ(BoxTypes(), (std::vector<int>{6, 10, 10}));
    EXPECT_EQ(boxes.Records()[1].text, appres::Translator::LoadString(65273));
}

TEST_F(MainDlgSimTest, PresentationAtAPositionThenTheExitQuestion) {
    boxes.ThenType(6, ui::kIdOk, Code("6049")).ThenType(9, ui::kIdCancel).ThenType(9, ui::kIdOk);
    MakeDialog();
    ASSERT_TRUE(dlg->Session().LoginToReceiver(address));
    EXPECT_FALSE(dlg->Session().Presentation(3));
    EXPECT_EQ(dlg->Session().PlayState(), kPlayBegun | kPlayStopped | (1u << 20));
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxProjecting);
    EXPECT_TRUE(rig.rx->WaitForMessages(1, 10000)) << rig.rx->Error();

    EXPECT_FALSE(dlg->AppExit());  // declined: still running
    EXPECT_FALSE(dlg->Exiting());
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxProjecting);
    EXPECT_TRUE(dlg->AppExit());
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxDisconnected);
    EXPECT_EQ(BoxTypes(), (std::vector<int>{6, 9, 9}));
}

// The quick connect's save keeps the profile's network when the Wi-Fi join
// flow joined it, and leaves it out when nothing was joined.
TEST_F(MainDlgSimTest, QuickConnectKeepsTheJoinedNetwork) {
    rig.sim->sim->SetReply(0x82, receiver_sim::Reply::Answer({1, 0}));  // busy: no projection
    MakeDialog();
    for (const bool joined : {true, false}) {
        SCOPED_TRACE(joined ? "joined" : "not joined");
        dlg->Session().SetWifiJoined(joined);
        ASSERT_TRUE(dlg->Session().ConnectReceiverByIp({"Office", "RX-Lab", address, "ann", ""}));
        const auto saved = ReadQuickProfiles(services.paths.configFolder + "/profile.ini");
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].ssid, joined ? "RX-Lab" : "");
        dlg->Client()->Logout();
    }
}

TEST_F(MainDlgSimTest, QuickConnectToABusyReceiverLogsInWithoutProjecting) {
    rig.sim->sim->SetReply(0x82, receiver_sim::Reply::Answer({1, 0}));
    services.settings.loginCode = "";
    MakeDialog();
    ASSERT_TRUE(dlg->Session().ConnectReceiverByIp({"Office", "", address, "ann", ""}));
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxIdle);
    EXPECT_EQ(dlg->Session().PlayState() & kPlayWhereBits, 0u);
    EXPECT_NE(dlg->Session().PlayState() & kPlayStopped, 0u);
    EXPECT_TRUE(rig.sim->sim->FramesWithCode(0x86).empty());
    // The receiver's fixed code went out; the sender's own stays as it was.
    EXPECT_EQ(dlg->Settings().loginCode, "");
    EXPECT_EQ(dlg->Client()->loginCode, VRXClient::kDefaultLoginCode);
    const auto saved = ReadQuickProfiles(services.paths.configFolder + "/profile.ini");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (QuickProfile{"Office", "", address, "ann", ""}));
    EXPECT_FALSE(
        dlg->Session().ConnectReceiverByIp({"Zero", "", "0.0.0.0", "ann", ""}));  // never tried
}

}  // namespace
}  // namespace pemuapp

namespace pemuapp {
namespace {

// The automatic reconnect on the fake clock: the worker's pauses move it.
// Its notice runs as the program runs it (its own window and modal loop):
// it stays open until the reconnect gives up or succeeds, or the user
// presses its Cancel.
class ReconnectTest : public MainDlgSimTest {
protected:
    void SetUp() override {
        MainDlgSimTest::SetUp();
        clockOverride = std::make_unique<platform::ScopedClockOverride>(clock);
        services.settings.logFile = "lib.log";
        // The worker's first pause lasts until the notice has been seen open
        // while the reconnect runs (bounded): a notice that closed at once
        // is never seen so.
        services.workerWait = [this](uint32_t ms) {
            clock.Advance(ms);
            facadetest::WaitUntil([this] { return noticeSeen.load(); }, 10000);
            if (onWait) {
                onWait();
            }
        };
        // While the notice's loop waits, the clock moves to the reconnect's
        // start only; from then on the worker's pauses alone move it (an
        // idle turn moving it too would race the reconnect's 26 s ahead),
        // and the test acts on the open notice (onNotice).
        headless->SetIdleHandler([this](int timeoutMs) {
            const std::optional<platform::WindowId> notice = OpenNotice();
            if (!notice || (dlg && dlg->Session().ReconnectStarts() == 0)) {
                if (timeoutMs >= 0) {
                    clock.Advance(static_cast<uint64_t>(timeoutMs));
                }
                return;
            }
            if (dlg->Session().ReconnectRunning()) {
                noticeSeen = true;
            }
            if (onNotice) {
                onNotice(*notice);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    void TearDown() override {
        MainDlgSimTest::TearDown();
        clockOverride.reset();
        if (HasFailure()) {  // the application log tells what the dialog did
            std::ifstream log(services.paths.logFolder + "/Quorvane Sender_App.log");
            std::cerr << log.rdbuf();
            std::ifstream lib(services.paths.logFolder + "/lib.log");
            std::cerr << lib.rdbuf();
        }
    }
    // The reconnect notice ("Auto Reconnecting", 320 x 86) while it shows.
    std::optional<platform::WindowId> OpenNotice() {
        for (const platform::WindowId id : headless->StackingOrder()) {
            const std::optional<platform::Rect> r = wm->GetRect(id);
            if (r && r->Width() == 320 && r->Height() == 86) {
                return id;
            }
        }
        return std::nullopt;
    }
    // Logs in, projects at `position` (paused when asked), then the
    // receiver goes away: the reconnect notice opens and the thread starts;
    // back once the notice has closed.
    void LoseProjection(int position, bool paused) {
        boxes.ThenType(6, ui::kIdOk, Code("6049")).ThenRunType(16);
        MakeDialog();
        // As the start-up steps do once the window is up; the steps
        // themselves (and the hidden window's keeper) are over by the time
        // a projection runs, and stay out of the way of the notice's loop.
        wm->KillTimer(dlg->Window(), kTimerStartPause);
        wm->KillTimer(dlg->Window(), kTimerKeepHidden);
        dlg->Client()->SetEventTarget(dlg->Window(), kMainDialogTargetName);
        ASSERT_TRUE(dlg->Session().LoginToReceiver(address));
        ASSERT_FALSE(dlg->Session().Presentation(position));
        if (paused) {
            ASSERT_GE(dlg->Session().PauseProjection(), 0);
        }
        start = clock.NowMs();
        rig.sim->sim->CloseClient();
        rig.sim.reset();  // the receiver goes: nobody listens until the test says
        // The client tells of the loss (after its image channel's error);
        // the dialog opens the notice and arms the reconnect.
        ASSERT_TRUE(WaitFor([&] {
            Advance(1);
            return dlg->Session().ReconnectStarts() == 1;
        }));
        EXPECT_TRUE(noticeSeen) << "the notice was not open while the reconnect ran";
        EXPECT_FALSE(OpenNotice()) << "the notice stayed";
    }
    template <typename Pred>
    bool WaitFor(Pred pred) {
        return facadetest::WaitUntil(pred, 20000);
    }
    void WaitForTheThread() {
        ASSERT_TRUE(WaitFor([&] { return !dlg->Session().ReconnectRunning(); }));
        wm->PumpPending(platform::PumpKind::kAll);
    }

    std::unique_ptr<platform::ScopedClockOverride> clockOverride;
    std::function<void()> onWait;
    std::function<void(platform::WindowId)> onNotice;
    std::atomic<bool> noticeSeen{false};
    uint64_t start = 0;
};

TEST_F(ReconnectTest, AReceiverBackAfterTenSecondsGetsThePausedPositionAgain) {
    onWait = [this] {
        if (!rig.sim && clock.NowMs() - start >= 10000) {
            rig.StartCommandSide();
        }
    };
    LoseProjection(2, true);
    WaitForTheThread();
    EXPECT_TRUE(dlg->Session().Reconnected());
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxPaused) << dlg->Client()->GetErrorMessage();
    ASSERT_TRUE(rig.sim);
    const auto starts = rig.sim->sim->FramesWithCode(0x8c);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back().payload.at(0), 2);
    EXPECT_EQ(BoxTypes(), (std::vector<int>{6, 16}));
}

TEST_F(ReconnectTest, AReceiverThatNeverComesBackGivesUpAfter26Seconds) {
    LoseProjection(128, false);
    WaitForTheThread();
    EXPECT_FALSE(dlg->Session().Reconnected());
    const uint64_t waited = clock.NowMs() - start;
    EXPECT_GE(waited, 26000u);
    EXPECT_LT(waited, 28000u);  // attempts 1 s apart, then it stops
    EXPECT_EQ(dlg->Session().PlayState(), 0u);
    EXPECT_EQ(dlg->Session().State(), SessionState::kIdle);  // the search page
}

TEST_F(ReconnectTest, AChangedCodeEndsTheAttemptsAtOnce) {
    onWait = [this] {
        if (!rig.sim) {
            rig.StartCommandSide("2468");  // the receiver's code changed
        }
    };
    LoseProjection(128, false);
    WaitForTheThread();
    EXPECT_FALSE(dlg->Session().Reconnected());
    EXPECT_LT(clock.NowMs() - start, 5000u);
    EXPECT_EQ(dlg->Session().PlayState(), 0u);
}

TEST_F(ReconnectTest, CancelShowsTheSearchPageAtOnce) {
    // The first attempt's pause lasts until the window has taken the
    // Cancel: a reconnect that went on by itself would use up its 26 s.
    onWait = [this] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dlg->Session().ReconnectStopRequested() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    // Cancel pressed once the reconnect runs (the notice's button).
    bool pressed = false;
    onNotice = [&](platform::WindowId notice) {
        const std::optional<platform::Rect> r = wm->GetRect(notice);
        if (pressed || !r || !dlg->Session().ReconnectRunning()) {
            return;
        }
        const platform::Point cancel{r->left + 165, r->top + 56};
        headless->MoveMouse(cancel);
        headless->Click(platform::MouseButton::kLeft, cancel);
        pressed = true;
    };
    LoseProjection(128, false);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dlg->Session().ReconnectStopRequested());
    EXPECT_EQ(dlg->Session().PlayState(), 0u);
    EXPECT_EQ(dlg->Session().State(), SessionState::kIdle);  // the search page
    WaitForTheThread();
    EXPECT_FALSE(dlg->Session().Reconnected());
    EXPECT_LT(clock.NowMs() - start, 5000u) << "the reconnect went on after Cancel";
}

}  // namespace
}  // namespace pemuapp

// --- the receiver choice, the candidate loop and the keyboard ------------------
namespace pemuapp {
namespace {

TEST(MainDlgTables, DeviceNamesKeepWholeCharacters) {
    EXPECT_EQ(FirstCharacters("Meeting room 12345", 16), "Meeting room 123");
    EXPECT_EQ(FirstCharacters("short", 16), "short");
    // 15 plain characters and two of two bytes: the first of those is kept whole.
    EXPECT_EQ(FirstCharacters("abcdefghijklmno\xC3\xA9\xC3\xA9", 16), "abcdefghijklmno\xC3\xA9");
    EXPECT_EQ(FirstCharacters("", 16), "");
}

ui::ScriptedDialogRunner::Fill Choose(const std::string& name, const std::string& address) {
    return [name, address](ui::ModalDialog& d) {
        auto& choice = static_cast<ui::CQKCommonDlg&>(d);
        choice.Receivers() = {{"Elsewhere", "10.9.9.9"}, {name, address}};
        choice.SetSelectedRow(1);
    };
}

TEST_F(MainDlgSimTest, TheChoiceIsOfferedAgainUntilALoginFinishes) {
    boxes.ThenType(28, ui::kIdOk, Choose("Sim", address))
        .ThenType(6, ui::kIdCancel)
        .ThenType(28, ui::kIdOk, Choose("Sim", address))
        .ThenType(6, ui::kIdOk, Code("6049"));
    MakeDialog();
    dlg->Connecting();
    EXPECT_EQ(BoxTypes(), (std::vector<int>{28, 6, 28, 6}));
    EXPECT_EQ(boxes.TypeMismatches(), 0);
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxIdle);
    ASSERT_EQ(parts.shownNames.size(), 1u);
    EXPECT_EQ(parts.shownNames[0], "Receiver " + address);  // the receiver's own name
    // One login through the search: the move on which the conference is read.
    EXPECT_EQ(parts.Moves("connecting -> logged in"), 1u);
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_EQ(dlg->Search().Receivers().size(), 2u);  // the choice's list
}

TEST_F(MainDlgSimTest, AChoiceWithoutARowLogsInToTheKeptReceiverAndProjects) {
    const struct {
        const char* what;
        int answer29;
        bool projects;
    } rows[] = {{"confirmed", ui::kIdOk, true}, {"declined", ui::kIdCancel, false}};
    for (const auto& row : rows) {
        mainClient = nullptr;
        boxes.ThenType(28, ui::kIdOk)
            .ThenType(6, ui::kIdOk, Code("6049"))
            .ThenType(29, row.answer29);
        MakeDialog();
        dlg->Client()->receiverAddress = facadetest::Ip(address.c_str());
        dlg->Connecting();
        EXPECT_EQ(boxes.StepsLeft(), 0u) << row.what;
        EXPECT_EQ(dlg->Client()->GetStatus(), row.projects ? kVrxProjecting : kVrxIdle) << row.what;
        EXPECT_EQ(dlg->Session().PlayState() & kPlayWhereBits, row.projects ? (1u << 18) : 0u)
            << row.what;
        EXPECT_EQ(dlg->Session().State(),
                  row.projects ? SessionState::kProjecting : SessionState::kLoggedIn)
            << row.what;
        dlg.reset();
    }
    EXPECT_EQ(boxes.Unexpected(), 0);
}

// After the question of the login without a chosen receiver, a chosen
// extended desktop (the start makes it) comes 2 s later, the window running
// on meanwhile; without the choice the projection starts at once.
TEST_F(MainDlgSimTest, TheExtendedDesktopFollowsTheQuestionAfterAPause) {
    for (const bool chosen : {true, false}) {
        mainClient = nullptr;
        uint64_t answeredAt = 0;
        boxes.ThenType(28, ui::kIdOk)
            .ThenType(6, ui::kIdOk, Code("6049"))
            .ThenType(29, ui::kIdOk, [&](ui::ModalDialog&) { answeredAt = clock.NowMs(); });
        MakeDialog();
        dlg->SystemSide()->SetExtendedScreenWanted(chosen);
        dlg->Client()->receiverAddress = facadetest::Ip(address.c_str());
        dlg->Connecting();
        EXPECT_EQ(boxes.StepsLeft(), 0u) << chosen;
        ASSERT_EQ(mainClient->startTimes.size(), 1u) << chosen;
        if (chosen) {
            EXPECT_GE(mainClient->startTimes[0], answeredAt + 2000);
        } else {
            EXPECT_LT(mainClient->startTimes[0], answeredAt + 2000);
        }
        EXPECT_EQ(dlg->Client()->GetStatus(), kVrxProjecting) << chosen;
        dlg.reset();
    }
}

TEST_F(MainDlgSimTest, AChoiceWithoutARowAndNoKeptReceiverSaysSoAndStaysSearching) {
    boxes.ThenType(28, ui::kIdOk).ThenType(10, ui::kIdOk);
    MakeDialog();
    dlg->Connecting();
    EXPECT_EQ(BoxTypes(), (std::vector<int>{28, 10}));
    EXPECT_EQ(boxes.Records()[1].text, appres::Translator::LoadString(65273));
    EXPECT_EQ(dlg->Session().State(), SessionState::kIdle);  // the search page
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxDisconnected);
}

// The search page hands over what it found as a list only: the window logs
// in to the chosen receiver itself (asking for the code), and a cancelled
// question goes back to the search page.
TEST_F(MainDlgSimTest, AFoundListLogsInToTheChosenReceiver) {
    const auto listOnly = [this](ui::ModalDialog& d) {
        auto& page = static_cast<ui::CQKCommonDlg&>(d);
        page.Receivers() = {{"Sim", address}};
        page.SetListOnly(true);
        page.SetSelectedRow(0);
    };
    std::vector<std::vector<std::string>> passedOver;
    const auto listOnlyAgain = [&](ui::ModalDialog& d) {
        passedOver.push_back(static_cast<ui::CQKCommonDlg&>(d).PassedOver());
        listOnly(d);
    };
    boxes.ThenType(28, ui::kIdOk, listOnlyAgain)
        .ThenType(6, ui::kIdCancel)
        .ThenType(28, ui::kIdOk, listOnlyAgain)
        .ThenType(6, ui::kIdOk, Code("6049"));
    MakeDialog();
    dlg->Connecting();
    EXPECT_EQ(BoxTypes(), (std::vector<int>{28, 6, 28, 6}));
    // The declined receiver is not handed over by the page again by itself.
    EXPECT_EQ(passedOver, (std::vector<std::vector<std::string>>{{}, {address}}));
    EXPECT_EQ(boxes.TypeMismatches(), 0);
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxIdle);  // a session, not just a name
    EXPECT_EQ(dlg->Client()->receiverAddress, facadetest::Ip(address.c_str()));
    EXPECT_EQ(parts.shownNames, std::vector<std::string>{"Receiver " + address});
}

// Runs the looking-for-receiver page itself (its window and modal loop) and
// every other dialog from the script.
class RealSearchPageRunner : public ui::DialogRunner {
public:
    explicit RealSearchPageRunner(ui::ScriptedDialogRunner& script) : m_script(script) {}
    int DoModal(ui::ModalDialog& dialog) override {
        auto* page = dynamic_cast<ui::CQKCommonDlg*>(&dialog);
        if (page && page->Type() == 28) {
            ++pagesRun;
            open = page;
            const int result = dialog.RunModal();
            open = nullptr;
            return result;
        }
        return m_script.DoModal(dialog);
    }
    int pagesRun = 0;
    ui::CQKCommonDlg* open = nullptr;  // the page while it runs

private:
    ui::ScriptedDialogRunner& m_script;
};

// A start handing a login or a presentation over while the search page is
// open: the command file's own client logs in, the page ends with that
// receiver, and the window takes it over without a second login.
TEST_F(MainDlgSimTest, AHandOffLoginEndsTheSearchPage) {
    const struct {
        const char* what;
        CommandAction action;
        int runnerStatus;
    } rows[] = {
        {"login", {"Login", address, "", "", "6049", ""}, kVrxIdle},
        {"presentation", {"Presentation", address, "0", "", "6049", ""}, kVrxProjecting},
    };
    // The page closes itself (to the tray) should nothing end it first.
    uint64_t giveUpAt = 0;
    headless->SetIdleHandler([&](int timeoutMs) {
        clock.Advance(timeoutMs >= 0 ? static_cast<uint64_t>(timeoutMs) : 1000);
        const platform::WindowId open = wm->ActiveTopLevel();
        if (clock.NowMs() > giveUpAt && open && dlg && open != dlg->Window()) {
            wm->Post(open, Message::Close());
        }
    });
    for (const auto& row : rows) {
        mainClient = nullptr;
        parts.shownNames.clear();
        parts.calls.clear();
        parts.moves.clear();
        ui::ScriptedDialogRunner script;
        RealSearchPageRunner pageRunner(script);
        services.runner = &pageRunner;
        MakeDialog();
        giveUpAt = clock.NowMs() + 600000;
        actions.Push(row.action);
        wm->PostCommand(dlg->Window(), kCmdProcessCommandFile);
        dlg->Connecting();

        EXPECT_EQ(pageRunner.pagesRun, 1) << row.what;
        EXPECT_LT(clock.NowMs(), giveUpAt) << row.what << ": the page was not ended";
        EXPECT_TRUE(script.Records().empty()) << row.what;  // no login-code question
        ASSERT_EQ(dlg->Runner()->ClientCount(), 1u) << row.what;
        EXPECT_EQ(dlg->Runner()->Client(0).client->GetStatus(), row.runnerStatus) << row.what;
        // The window shows the receiver the command file logged in to.
        EXPECT_EQ(parts.shownNames, std::vector<std::string>{"Receiver " + address}) << row.what;
        EXPECT_EQ(dlg->Client()->receiverAddress, facadetest::Ip(address.c_str())) << row.what;
        EXPECT_EQ(dlg->Client()->GetStatus(), kVrxDisconnected) << row.what;
        ASSERT_EQ(dlg->Search().Receivers().size(), 1u) << row.what;
        EXPECT_EQ(dlg->Search().Receivers()[0].address, address) << row.what;
        // The handed-over login is the session's: its conference is read.
        EXPECT_EQ(parts.Moves("connecting -> logged in"), 1u) << row.what;
        EXPECT_TRUE(parts.calls.empty()) << row.what;
        dlg.reset();
    }
    headless->SetIdleHandler([this](int timeoutMs) {
        if (timeoutMs >= 0) {
            clock.Advance(static_cast<uint64_t>(timeoutMs));
        }
    });
    services.runner = &boxes;
}

// MANUAL ADD on the search page: the page logs in to the typed address, ends
// with that receiver, and the window takes the page's session over: one
// login at the receiver, and the code asked for at most once, by the page.
TEST_F(MainDlgSimTest, AManualAddOnTheSearchPageLogsInOnce) {
    for (bool asksForCode : {true, false}) {
        SCOPED_TRACE(asksForCode ? "the receiver asks for the code" : "the sender keeps the code");
        rig.sim.reset();
        rig.StartCommandSide("6049", asksForCode);
        mainClient = nullptr;
        parts.shownNames.clear();
        ui::SettingsPages pages(
            ui::SettingsPages::Services{.profilePath = dir.File("profile.ini")});
        services.pages = &pages;
        services.settings.loginCode = "6049";
        ui::ScriptedDialogRunner script;
        script.ThenType(32, ui::kIdOk, [this](ui::ModalDialog& d) {
            auto& ask = static_cast<ui::CQKCommonDlg&>(d);
            ask.SetIpText(address);
            ask.SetLoginCode("6049");
        });
        if (asksForCode) {
            script.ThenType(30, ui::kIdOk, Code("6049"));
        }
        RealSearchPageRunner pageRunner(script);
        services.runner = &pageRunner;
        bool clicked = false;
        headless->SetIdleHandler([&](int timeoutMs) {
            ui::CommonDialogWindow* page =
                pageRunner.open ? pageRunner.open->RunningWindow() : nullptr;
            if (!clicked && page && wm->IsVisible(page->Window())) {
                // The user clicks MANUAL ADD before the page's search step.
                clicked = true;
                const platform::Rect r = page->FindWidget(30128)->GetRect();
                const platform::Point p = *wm->ClientToScreen(
                    page->Window(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                headless->MoveMouse(p);
                headless->Click(platform::MouseButton::kLeft, p);
                return;
            }
            clock.Advance(timeoutMs >= 0 ? static_cast<uint64_t>(timeoutMs) : 1000);
            // A page nothing ended closes itself (to the tray).
            const platform::WindowId open = wm->ActiveTopLevel();
            if (clicked && open && dlg && open != dlg->Window()) {
                wm->Post(open, Message::Close());
            }
        });
        MakeDialog();
        dlg->Connecting();

        EXPECT_TRUE(clicked);
        EXPECT_EQ(pageRunner.pagesRun, 1);
        std::vector<int> types;
        for (const ui::DialogRecord& r : script.Records()) {
            types.push_back(r.type);
        }
        const std::vector<int> expected =
            asksForCode ? std::vector<int>{32, 30} : std::vector<int>{32};
        EXPECT_EQ(types, expected);
        EXPECT_EQ(script.Unexpected(), 0);
        rig.sim->sim->Settle();
        const std::vector<uint8_t> codes = rig.sim->RequestCodes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), uint8_t{0x92}) +
                      std::count(codes.begin(), codes.end(), uint8_t{0x84}),
                  1)
            << "logins at the receiver";
        EXPECT_EQ(dlg->Client()->GetStatus(), kVrxIdle);
        EXPECT_EQ(dlg->Client()->receiverAddress, facadetest::Ip(address.c_str()));
        EXPECT_EQ(parts.shownNames, std::vector<std::string>{"Receiver " + address});
        dlg.reset();
        services.pages = nullptr;
    }
    headless->SetIdleHandler([this](int timeoutMs) {
        if (timeoutMs >= 0) {
            clock.Advance(static_cast<uint64_t>(timeoutMs));
        }
    });
    services.runner = &boxes;
}

// The end of the window's set-up: the layered style where the display has
// it (dropped once the window shows), the tooltip and timer windows, and the client's
// mixer-ready flag where the sound can be captured (a current system, or a
// mixer driver on an older one; none exists here).
TEST_F(MainDlgTest, SetUpEndsWithLayeredStyleTooltipsAndTheMixerFlag) {
    const struct {
        int osCode;
        bool layeredSupport;
        bool mixerReady;
    } rows[] = {{19, true, true}, {17, false, true}, {16, true, false}};
    for (const auto& row : rows) {
        mainClient = nullptr;
        services.system.osCode = row.osCode;
        headless->SetLayeredSupport(row.layeredSupport);
        MakeDialog();
        EXPECT_EQ(dlg->Layered(), row.layeredSupport) << row.osCode;
        EXPECT_TRUE(dlg->TipWindow().Window()) << row.osCode;
        // Its timer window, idle, goes with it.
        const platform::WindowId timers = dlg->TimerWindow().Window();
        ASSERT_TRUE(timers) << row.osCode;
        EXPECT_EQ(wm->ClassName(timers), "WND_TIMER_CLASS");
        EXPECT_EQ(dlg->TimerWindow().Handler(), nullptr);
        ASSERT_NE(dlg->Client(), nullptr);
        EXPECT_EQ(dlg->Client()->mixerReady.load(), row.mixerReady) << row.osCode;
        wm->Show(dlg->Window(), true);
        wm->PumpPending(platform::PumpKind::kAll);
        EXPECT_FALSE(dlg->Layered()) << row.osCode;
        dlg.reset();
        EXPECT_FALSE(wm->IsAlive(timers)) << row.osCode;
    }
    headless->SetLayeredSupport(true);
}

// A choice closed to the tray stays there: the window is not shown again by
// the connect command that opened the choice.
TEST_F(MainDlgTest, AChoiceClosedToTheTrayKeepsTheWindowHidden) {
    services.discoverySeconds = 0;
    boxes.ThenType(28, ui::kIdCancel,
                   [](ui::ModalDialog& d) { static_cast<ui::CQKCommonDlg&>(d).SetCloseCode(2); });
    MakeDialog();
    wm->Send(dlg->Window(), Message::Command(kCmdConnect));
    EXPECT_FALSE(wm->IsVisible(dlg->Window()));
    EXPECT_FALSE(dlg->Exiting());
    EXPECT_EQ(boxes.Records().size(), 1u);
}

// The features' conference refresh runs while the window is up: the connect
// command stops it while the search page comes and arms it again after, a
// started projection arms it again, the exit stops it; its ticks reach the
// features.
TEST_F(MainDlgTest, TheConferenceRefreshFollowsTheWindowAndItsTicksGoToTheFeatures) {
    services.discoverySeconds = 0;
    MakeDialog();
    Advance(2000);  // the start-up's connect command
    EXPECT_EQ(parts.conference, (std::vector<std::string>{"stop", "restart"}));
    parts.conference.clear();
    wm->Send(dlg->Window(), Message::User(kClientEventMessage,
                                          static_cast<int64_t>(ClientEvent::kOnStartPlayImage)));
    EXPECT_EQ(parts.conference, std::vector<std::string>{"restart"});
    parts.conference.clear();
    parts.timers.clear();
    ASSERT_TRUE(wm->SetTimer(dlg->Window(), kTimerConference, 5000));
    Advance(5000);
    EXPECT_EQ(std::count(parts.timers.begin(), parts.timers.end(), kTimerConference), 1);
    dlg->AppExit();
    EXPECT_EQ(parts.conference, std::vector<std::string>{"stop"});
}

// The bottom edge shows the north-south sizing arrow while the page lets the
// window resize, and keeps it through a resize drag; elsewhere the arrow.
TEST_F(MainDlgTest, TheBottomEdgeShowsTheSizingArrow) {
    using platform::CursorShape;
    MakeDialog();
    const platform::WindowId w = dlg->Window();
    wm->Move(w, platform::Rect::FromXywh(100, 100, 526, 366));
    wm->Show(w, true);
    wm->PumpPending(platform::PumpKind::kAll);
    const struct {
        const char* what;
        bool resizable;
        platform::Point client;
        CursorShape cursor;
    } rows[] = {
        {"bottom edge", true, {200, 363}, CursorShape::kSizeNS},
        {"above it", true, {200, 300}, CursorShape::kArrow},
        {"bottom edge again", true, {200, 364}, CursorShape::kSizeNS},
        {"its left end", true, {3, 363}, CursorShape::kArrow},
        {"bottom edge, page fixed", false, {200, 363}, CursorShape::kArrow},
    };
    for (const auto& row : rows) {
        parts.allowResize = row.resizable;
        headless->MoveMouse({100 + row.client.x, 100 + row.client.y});
        wm->PumpPending(platform::PumpKind::kAll);
        ASSERT_NE(headless->State(w), nullptr);
        EXPECT_EQ(headless->State(w)->cursor, row.cursor) << row.what;
    }
    parts.allowResize = true;
    headless->MoveMouse({300, 463});
    wm->PumpPending(platform::PumpKind::kAll);
    headless->PressButton(platform::MouseButton::kLeft, {300, 463});
    headless->MoveMouse({300, 600});  // far below the edge: the window grows
    wm->PumpPending(platform::PumpKind::kAll);
    EXPECT_EQ(wm->GetRect(w)->Height(), 386);
    EXPECT_EQ(headless->State(w)->cursor, CursorShape::kSizeNS);
    headless->ReleaseButton(platform::MouseButton::kLeft, {300, 600});
    headless->MoveMouse({300, 200});
    wm->PumpPending(platform::PumpKind::kAll);
    EXPECT_EQ(headless->State(w)->cursor, CursorShape::kArrow);
}

TEST_F(MainDlgTest, ReceiverEntryTakesTheTextOnlyWhenConfirmed) {
    boxes.ThenType(30, ui::kIdOk, [](ui::ModalDialog& d) {
        static_cast<ui::CQKCommonDlg&>(d).SetEnteredText("Room 5");
    });
    boxes.ThenType(30, ui::kIdCancel, [](ui::ModalDialog& d) {
        static_cast<ui::CQKCommonDlg&>(d).SetEnteredText("typed, then cancelled");
    });
    MakeDialog();
    EXPECT_TRUE(dlg->Search().AskReceiverEntry());
    EXPECT_EQ(dlg->Search().EnteredReceiverText(), "Room 5");
    EXPECT_FALSE(dlg->Search().AskReceiverEntry());
    EXPECT_EQ(dlg->Search().EnteredReceiverText(), "Room 5");
}

// A lost connection reported again while the first report still has the
// search page's choice open is not handled twice.
TEST_F(MainDlgTest, ASecondConnectionLossDuringTheFirstDoesNothing) {
    boxes.ThenType(28, ui::kIdCancel, [this](ui::ModalDialog&) {
        wm->Send(dlg->Window(), Message::Command(kCmdConnectionClosed));
    });
    MakeDialog();
    wm->Send(dlg->Window(), Message::Command(kCmdConnectionClosed));
    EXPECT_EQ(boxes.Records().size(), 1u);
    EXPECT_EQ(boxes.Unexpected(), 0);
    // Handled: the next loss opens the choice again.
    wm->Send(dlg->Window(), Message::Command(kCmdConnectionClosed));
    EXPECT_EQ(boxes.Records().size(), 2u);
}

// The USB devices lost (Porvane's report) take the window back to the search
// page: the session it showed ends first, so no projection runs on behind
// the search page.
TEST_F(MainDlgTest, LostUsbDevicesEndTheSessionBeforeTheSearch) {
    boxes.ThenType(28, ui::kIdCancel);  // the search page's choice
    MakeDialog();
    mainClient->status = kVrxIdle;
    dlg->Session().TakeOverLogin(dlg->Client());
    mainClient->status = kVrxProjecting;
    wm->Send(dlg->Window(), Message::Command(kCmdStartPlayImage));
    ASSERT_EQ(dlg->Session().State(), SessionState::kProjecting);
    parts.moves.clear();
    mainClient->status = -1;  // the facade's: logged out, disconnected
    wm->Send(dlg->Window(), Message::Command(kCmdStopAllSharing));
    EXPECT_EQ(parts.Moves("projecting -> idle"), 1u);
    EXPECT_EQ(parts.Moves("idle -> connecting"), 1u);
    EXPECT_EQ(dlg->Session().State(), SessionState::kIdle);
    EXPECT_EQ(boxes.Unexpected(), 0);
}

// A receiver added by address is listed at once: under its address until it
// has a name, never twice, and a name is not lost to a nameless add.
TEST_F(MainDlgTest, AnAddedReceiverJoinsTheListAtOnce) {
    MakeDialog();
    const struct {
        ReceiverRow added;
        std::vector<ReceiverRow> listed;
    } steps[] = {
        {{"", "10.0.0.7"}, {{"10.0.0.7", "10.0.0.7"}}},
        {{"Room 7", "10.0.0.7"}, {{"Room 7", "10.0.0.7"}}},
        {{"", "10.0.0.7"}, {{"Room 7", "10.0.0.7"}}},
        {{"Hall", "10.0.0.8"}, {{"Room 7", "10.0.0.7"}, {"Hall", "10.0.0.8"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.added.name + "@" + step.added.address);
        parts.lists.clear();
        dlg->Search().AddListedReceiver(step.added);
        EXPECT_EQ(dlg->Search().Receivers(), step.listed);
        ASSERT_EQ(parts.lists.size(), 1u);  // the window's list follows at once
        EXPECT_EQ(parts.lists[0], step.listed);
    }
    parts.lists.clear();
    dlg->Search().AddListedReceiver({"Nowhere", ""});
    EXPECT_EQ(dlg->Search().Receivers().size(), 2u);
    EXPECT_TRUE(parts.lists.empty());
}

TEST_F(MainDlgTest, TheSearchTimerWaitsWhileTheDeviceNameIsEdited) {
    services.discoverySeconds = 0;
    MakeDialog();
    const int before = clientsMade;
    parts.editVisible = true;
    dlg->OnTimer(kTimerSearch);
    EXPECT_EQ(clientsMade, before);  // no discovery client made
    parts.editVisible = false;
    dlg->OnTimer(kTimerSearch);
    EXPECT_EQ(clientsMade, before + 1);
}

Message KeyDown(platform::Key key) {
    Message m;
    m.kind = platform::MessageKind::kKeyDown;
    m.key = key;
    return m;
}

TEST_F(MainDlgTest, KeysOfTheMainWindow) {
    using platform::Key;
    const struct {
        const char* what;
        Key key;
        bool editVisible, listPage;
        std::vector<std::string> calls;
        bool listPageAfter;
    } rows[] = {
        {"Enter commits the name",
         Key::kReturn,
         true,
         false,
         {"SetDeviceName Conference room ", "HideDeviceNameEdit"},
         false},
        {"Enter on the list page", Key::kReturn, false, true, {}, true},
        {"Esc cancels the name", Key::kEscape, true, true, {"CancelDeviceNameEdit"}, true},
        {"Esc leaves the list page", Key::kEscape, false, true, {}, false},
        {"Esc elsewhere", Key::kEscape, false, false, {}, false},
        {"Up", Key::kUp, false, true, {"ScrollReceiverList -1"}, true},
        {"Down", Key::kDown, false, true, {"ScrollReceiverList 1"}, true},
        {"F5", Key::kF5, false, false, {"RefreshSenderStatus"}, false},
        {"Space", Key::kSpace, false, false, {}, false},
    };
    MakeDialog();
    for (const auto& row : rows) {
        parts.calls.clear();
        parts.editVisible = row.editVisible;
        parts.editText = "Conference room A1 (2nd floor)";
        dlg->Search().SetListPage(row.listPage);
        wm->Send(dlg->Window(), KeyDown(row.key));
        EXPECT_EQ(parts.calls, row.calls) << row.what;
        EXPECT_EQ(dlg->Search().ListPage(), row.listPageAfter) << row.what;
        EXPECT_FALSE(dlg->Exiting()) << row.what;  // no key ends the main window
    }
    EXPECT_TRUE(boxes.Records().empty());
}

// The PC's speakers are left alone while no sound is projected (this system
// has no audio projection): a projection neither mutes nor unmutes them.
TEST_F(MainDlgSimTest, TheSpeakersAreLeftAloneWithoutAudioProjection) {
    for (const bool mutedBefore : {false, true}) {
        mainClient = nullptr;
        platform::FakeAudioEndpoint speakers;
        speakers.muted = mutedBefore;
        services.system.audio = &speakers;
        services.system.osCode = 19;
        boxes.ThenType(6, ui::kIdOk, Code("6049"));
        MakeDialog();
        dlg->Client()->SetEventTarget(dlg->Window(), kMainDialogTargetName);
        ASSERT_TRUE(dlg->Session().LoginToReceiver(address));
        EXPECT_EQ(speakers.muted, mutedBefore);  // a login alone does not mute
        ASSERT_FALSE(dlg->Session().Presentation(128));
        EXPECT_EQ(speakers.muted, mutedBefore) << "muted with no sound projected";
        ASSERT_GE(dlg->Session().StopProjection(), 0);
        EXPECT_EQ(speakers.muted, mutedBefore);
        dlg.reset();
        EXPECT_EQ(speakers.muted, mutedBefore);
    }
}

Message Mouse(platform::MessageKind kind, int x, int y) {
    Message m;
    m.kind = kind;
    m.point = {x, y};
    m.button = platform::MouseButton::kLeft;
    return m;
}

TEST_F(MainDlgTest, TheBottomEdgeResizesInStepsUpTo406) {
    using platform::MessageKind;
    parts.allowResize = true;
    MakeDialog();
    const platform::WindowId w = dlg->Window();
    wm->Move(w, platform::Rect::FromXywh(100, 100, 526, 366));
    wm->Send(w, Mouse(MessageKind::kButtonDown, 200, 363));  // in the bottom edge
    for (int i = 0; i < 3; ++i) {
        wm->Send(w, Mouse(MessageKind::kMouseMove, 200, 366 + 100));  // 100 px below it
    }
    EXPECT_EQ(parts.heights, (std::vector<int>{386, 406}));
    EXPECT_EQ(wm->GetRect(w)->Height(), 406);
    EXPECT_EQ(wm->GetRect(w)->top, 100);  // the top edge stays
    wm->Send(w, Mouse(MessageKind::kButtonUp, 200, 466));
    // Without the page's leave: a press at the edge only drags.
    parts.allowResize = false;
    wm->Send(w, Mouse(MessageKind::kButtonDown, 200, 403));
    wm->Send(w, Mouse(MessageKind::kMouseMove, 230, 413));
    wm->Send(w, Mouse(MessageKind::kButtonUp, 230, 413));
    EXPECT_EQ(*wm->GetRect(w), platform::Rect::FromXywh(130, 110, 526, 406));
    wm->Send(w, Mouse(MessageKind::kMouseMove, 300, 300));  // released: no drag
    EXPECT_EQ(*wm->GetRect(w), platform::Rect::FromXywh(130, 110, 526, 406));
}

// A click elsewhere leaves the receiver's name as it was: only Enter renames.
TEST_F(MainDlgTest, AClickElsewhereCancelsTheDeviceNameAndTheWheelScrolls) {
    using platform::MessageKind;
    MakeDialog();
    const platform::WindowId w = dlg->Window();
    parts.editVisible = true;
    parts.editWindow = platform::WindowId::FromValue(w.Value() + 1000);  // another window
    parts.editText = "Lobby";
    wm->Send(w, Mouse(MessageKind::kButtonDown, 50, 50));
    wm->Send(w, Mouse(MessageKind::kButtonUp, 50, 50));
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"CancelDeviceNameEdit"}));
    parts.calls.clear();
    Message wheel;
    wheel.kind = MessageKind::kWheel;
    wheel.param = -1;
    wm->Send(w, wheel);
    wheel.param = 2;
    wm->Send(w, wheel);
    EXPECT_EQ(parts.calls,
              (std::vector<std::string>{"ScrollReceiverList 1", "ScrollReceiverList -1"}));
}

TEST_F(MainDlgTest, TheEndOfAWifiJoinReturnsToTheSearchPage) {
    const struct {
        int64_t result;
        bool box;
    } rows[] = {{50001, false}, {kWifiInUse, false}, {50005, false}, {kWifiNotManaged, true}};
    boxes.ThenType(12, ui::kIdOk);
    MakeDialog();
    for (const auto& row : rows) {
        wm->KillTimer(dlg->Window(), kTimerSearchBlink);
        const size_t before = boxes.Records().size();
        wm->Send(dlg->Window(), Message::Command(kCmdWifiResult, row.result));
        EXPECT_EQ(boxes.Records().size() - before, row.box ? 1u : 0u) << row.result;
        // The search page again: its blink runs.
        EXPECT_TRUE(wm->KillTimer(dlg->Window(), kTimerSearchBlink)) << row.result;
        EXPECT_EQ(dlg->Session().State(), SessionState::kIdle) << row.result;
    }
    ASSERT_EQ(boxes.Records().size(), 1u);
    EXPECT_EQ(boxes.Records()[0].text, appres::Translator::LoadString(65320));
    EXPECT_EQ(boxes.Unexpected(), 0);
}

// A search tries the current connection profile first; only a profile
// that found nothing (-1) goes on to the listed receivers, and a reached
// or abandoned one does not.
TEST_F(MainDlgTest, TheSearchCommandTriesTheQuickProfileFirst) {
    MakeDialog();
    const std::pair<int, bool> rows[] = {{-1, true}, {0, false}, {-2, false}};
    for (auto [result, listed] : rows) {
        parts.quickProfileResult = result;
        parts.calls.clear();
        parts.tileRefreshes.clear();
        wm->Send(dlg->Window(), Message::Command(kCmdMenuSearch, 0));
        EXPECT_EQ(parts.calls, std::vector<std::string>{"RunQuickProfile"}) << result;
        // Connecting ends by refreshing the tiles.
        EXPECT_EQ(!parts.tileRefreshes.empty(), listed) << result;
    }
}

// The hidden window waits centred at the size the conference information
// chose (more than two rows: the tall one).
TEST_F(MainDlgTest, TheHiddenWindowWaitsCentredAtTheConferencesSize) {
    MakeDialog();
    for (const bool tall : {true, false}) {
        dlg->SetTallSize(tall);
        Advance(100);
        EXPECT_FALSE(wm->IsVisible(dlg->Window()));
        const platform::Rect r = *wm->GetRect(dlg->Window());
        EXPECT_EQ(r.Height(), tall ? 400 : 230);
        EXPECT_EQ(r.top, (768 - r.Height()) / 2);
    }
}

TEST_F(MainDlgTest, ADoubleClickMessageBringsTheWindowForward) {
    MakeDialog();
    wm->Send(dlg->Window(), Message::User(kBringForwardMessage, 513));
    EXPECT_FALSE(wm->IsVisible(dlg->Window()));  // not a double click
    wm->Send(dlg->Window(), Message::User(kBringForwardMessage, kBringForwardDoubleClick));
    EXPECT_TRUE(wm->IsVisible(dlg->Window()));
}

TEST_F(MainDlgTest, CaptureSwitchesFollowTheVerticalSyncSetting) {
    for (const bool off : {true, false}) {
        services.settings.turnOffVsync = off;
        MakeDialog();
        EXPECT_EQ(GetDXEMode(), 1);
        EXPECT_EQ(GetDXEVSync(), off ? 0 : 1);
        dlg.reset();
    }
}

// The sound-device helper gets the system log's path when logging is on.
TEST_F(MainDlgTest, TheSoundHelperStartsWithTheSystemLogPath) {
    const std::string folder = dir.File("helper");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string out = dir.File("helper-argument");
    {
        std::ofstream script(folder + "/Wemble");
        script << "#!/bin/sh\necho \"$1\" > \"" << out << ".tmp\" && mv \"" << out << ".tmp\" \""
               << out << "\"\n";
    }
    ASSERT_EQ(::chmod((folder + "/Wemble").c_str(), 0755), 0);
    services.helperFolder = folder;
    services.settings.logFile = "lib.log";
    MakeDialog();
    std::string argument;
    for (int i = 0; i < 1000 && argument.empty(); ++i) {  // until the helper has written
        std::ifstream in(out);
        std::getline(in, argument);
        if (argument.empty()) {
            ::usleep(10000);
        }
    }
    EXPECT_EQ(argument, services.paths.logFolder + "/System.log");
}

// The client's stop notice ends the projection only when nothing streams
// any more: a start replaces the running stream with a stop of its own
// first.
TEST_F(MainDlgTest, AStopNoticeEndsTheProjectionOnlyWhenNothingStreams) {
    const struct {
        const char* what;
        int status;
        bool stops;
    } rows[] = {
        {"stopped", kVrxIdle, true},
        {"replaced by a new start", kVrxProjecting, false},
        {"a media file plays", kVrxMediaPlaying, false},
    };
    MakeDialog();
    for (const auto& row : rows) {
        // A login, then the client's start notice: the session projects.
        mainClient->status = kVrxIdle;
        dlg->Session().TakeOverLogin(dlg->Client());
        mainClient->status = kVrxProjecting;
        wm->Send(dlg->Window(), Message::Command(kCmdStartPlayImage));
        ASSERT_EQ(dlg->Session().State(), SessionState::kProjecting) << row.what;
        parts.moves.clear();
        mainClient->status = row.status;
        wm->Send(dlg->Window(), Message::Command(kCmdStopPlayImage));
        EXPECT_EQ(parts.Moves("projecting -> logged in"), row.stops ? 1u : 0u) << row.what;
    }
}

// A restart is the session's own: its stop, whose notice may be handled
// while the restart applies its setting, keeps the projection; the stream
// starts again at the position it had.
TEST_F(MainDlgSimTest, ARestartKeepsTheProjectionThroughItsOwnStop) {
    boxes.ThenType(6, ui::kIdOk, Code("6049"));
    MakeDialog();
    ASSERT_TRUE(dlg->Session().LoginToReceiver(address));
    ASSERT_FALSE(dlg->Session().Presentation(3));
    ASSERT_EQ(dlg->Session().State(), SessionState::kProjecting);
    parts.moves.clear();
    int applied = 0;
    EXPECT_TRUE(dlg->Session().Restart([&] {
        ++applied;
        EXPECT_NE(dlg->Client()->GetStatus(), kVrxProjecting);  // stopped meanwhile
        wm->Send(dlg->Window(), Message::Command(kCmdStopPlayImage));
    }));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(dlg->Session().State(), SessionState::kProjecting);
    EXPECT_EQ(parts.Moves("projecting -> logged in"), 0u);
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxProjecting);
    EXPECT_EQ(dlg->Client()->GetPlayImageMode(), 3);
}

// While USB sharing attaches a device, Presentation sends no start request
// and takes the success path.
TEST_F(MainDlgSimTest, PresentationDuringTheUsbAttachSendsNoStart) {
    boxes.ThenType(6, ui::kIdOk, Code("6049"));
    MakeDialog();
    const SessionControl::StartHold hold(dlg->Session());
    ASSERT_TRUE(dlg->Session().LoginToReceiver(address));
    EXPECT_FALSE(dlg->Session().Presentation(3));
    EXPECT_EQ(dlg->Session().PlayState(), kPlayBegun | kPlayStopped | (1u << 20));
    EXPECT_EQ(dlg->Client()->GetStatus(), kVrxIdle);  // nothing was started
    EXPECT_TRUE(rig.sim->sim->FramesWithCode(0x86).empty());
}

// After the receiver's access-point-client setup: the key and the main
// client's receiver name go to the settings file as handed in, the notice is
// the window's, and timer 212 ends the program.
TEST_F(MainDlgTest, AnApClientSetupKeepsTheKeyAndTimer212EndsTheProgram) {
    std::filesystem::create_directories(services.paths.configFolder);
    std::ofstream(services.paths.settingsFile, std::ios::binary) << "[Quorvane_Sender]\n";
    SettingsFile settings(services.paths, nullptr);
    services.settingsFile = &settings;
    MakeDialog();
    ASSERT_NE(mainClient, nullptr);
    mainClient->receiverName = "Hall 9";
    dlg->StoreDeviceNameAndWifiKey("key with blanks");
    EXPECT_EQ(settings.ReadSetting("DeviceNameByVornCipher"), "Hall 9");
    EXPECT_EQ(settings.ReadSetting("WifiKeyByVornCipher"), "key with blanks");
    dlg->ShowReceiverRebootNotice();
    EXPECT_EQ(parts.calls, std::vector<std::string>{"ShowReceiverRebootNotice"});

    ASSERT_TRUE(wm->SetTimer(dlg->Window(), ui::kMainTimerRebootExit, 20000));
    Advance(19999);
    EXPECT_FALSE(dlg->Exiting());
    Advance(1);
    EXPECT_TRUE(dlg->Exiting());
    dlg.reset();
    services.settingsFile = nullptr;
}

}  // namespace
}  // namespace pemuapp
