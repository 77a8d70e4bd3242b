// The main dialog's lifecycle: construction, OnInitDialog with its start-up
// steps, the application log, AppExit and the destructor.
#include "app/mainwnd/main_dlg.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/receiver/address_text.h"
#include "app/res/translator.h"
#include "app/settings/registry_store.h"
#include "app/settings/settings_file.h"
#include "app/settings/ui_language.h"
#include "app/startup/command_runner.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/draw/image_loader.h"
#include "platform/file_lock.h"
#include "platform/log.h"
#include "platform/program_files.h"
#include "platform/thread.h"
#include "platform/user_name.h"
#include "vrxclientsdk/VRPClient/Logger.h"
#include "vrxclientsdk/VRXClient/capture/FrameBufferBase.h"

namespace pemuapp {
namespace {

constexpr const char* kAppLogName = "Quorvane Sender_App.log";
// The lock file of the log folder, held for the run.
constexpr const char* kLogLockName = ".pemu.lock";
constexpr const char* kSystemLogName = "System.log";
constexpr const char* kSoundHelperName = "Wemble";
constexpr const char* kRegistryKey = "SOFTWARE\\KIRSO";
constexpr uint32_t kWidth = 526, kHeight = 230, kTallHeight = 400;
// The pause after the window's set-up, taken as a timer step.
constexpr uint32_t kStartPauseMs = 1500;
// The features before they are attached and after they went: no step and
// no command is theirs.
class DetachedFeatures final : public EngineFeatures {
public:
    bool RunUpdateCheck() override { return false; }
    void TellDesktopSession() override {}
    void ShowFirstStartDialog() override {}
    void SetupSenderIdentity() override {}
    void CheckResolution() override {}
    void CheckStartFirst(int) override {}
    bool OnCommand(uint32_t) override { return false; }
    bool OnTimer(uint32_t) override { return false; }
    void RestartConferenceRefresh() override {}
    void StopConferenceRefresh() override {}
    void RefreshSenderStatus() override {}
    int RunQuickProfile() override { return -1; }
    void ShowReceiverRebootNotice() override {}
};

EngineFeatures& Detached() {
    static DetachedFeatures none;
    return none;
}

// The tray's menu texts in the language in use, and its pictures from the
// skin folder (the program's folder when none is given).
ui::MenuTextLoader TrayTexts() {
    return [](uint32_t id) { return appres::Translator::LoadString(id); };
}

// The program's skin: the data folder that holds its images (the program's
// folder in the build, share/pemu in an install).
std::string SkinFolderOr(const std::string& given) {
    return given.empty() ? platform::ProgramFiles::OfThisProgram().DataFolder("png") : given;
}

ui::CTrayDialog::IconLoader TrayIcons(const std::string& skinFolder) {
    const std::string folder = SkinFolderOr(skinFolder);
    return [folder](uint32_t id) {
        return platform::ImageLoader(folder).LoadPngResource(static_cast<int>(id));
    };
}

}  // namespace

CQKinMainDlg::CQKinMainDlg(platform::WindowManager& wm, MainWindowParts& parts, Services services)
    : ui::CTrayDialog(TrayTexts(), TrayIcons(services.skinFolder)),
      m_wm(wm),
      m_parts(parts),
      m_features(&Detached()),
      m_services(std::move(services)),
      m_settings(m_services.settings),
      m_session(wm, m_env, m_settings,
                {m_services.makeClient, m_services.userName, m_services.paths.configFolder,
                 m_services.workerWait, m_services.busyWaitMs}),
      m_search(wm, m_env, m_session, parts, m_services.discoverySeconds),
      m_overlay(wm) {
    m_env.runner = m_services.runner ? m_services.runner : &m_windowRunner;
    m_env.mainWindow = this;
    m_env.pages = m_services.pages;
    m_env.wifi = m_services.wifi;
    m_env.skinFolder = SkinFolderOr(m_services.skinFolder);
    m_skin = std::make_unique<ui::SkinImages>(m_env.skinFolder);
    m_env.skin = m_skin.get();
    // The window hears of the session first, before the page and the
    // features.
    m_session.AddObserver(*this);
}

CQKinMainDlg::~CQKinMainDlg() {
    m_search.End();
    m_session.StopWorkers();
    m_runner.reset();
    m_session.End();
    m_session.RemoveObserver(*this);
    if (m_log) {
        QK_LOG(m_log.get(), LOG_DEBUG,
               "================== End of Quorvane Sender Log ==================");
    }
    m_shadow.reset();
    if (Window()) {
        m_wm.Destroy(Window());
    }
}

void CQKinMainDlg::DetachFeatures() {
    m_features = &Detached();
}

std::unique_ptr<VRXClient> CQKinMainDlg::MakeClient(platform::WindowId eventTarget) {
    auto client = m_session.MakeClient();
    if (client) {
        client->SetEventTarget(eventTarget, kCommonDialogTargetName);
    }
    return client;
}

std::unique_ptr<VRXClient> CQKinMainDlg::MakeRowClient(platform::WindowId eventTarget,
                                                       int64_t eventSource) {
    auto client = m_session.MakeClient();
    if (client) {
        client->SetEventSource(eventSource);
        client->SetEventTarget(eventTarget, kCommonDialogTargetName);
    }
    return client;
}

bool CQKinMainDlg::WriteSetting(const std::string& key, const std::string& value) {
    // The sender's own code is what the logins send and what a receiver's
    // password check is answered with: the run follows every change of it.
    if (key == "LoginCode") {
        m_settings.loginCode = value;
        if (CQKVRXClientEx* client = m_session.Client()) {
            client->SetOwnLoginCode(value);
        }
    }
    return m_services.settingsFile && m_services.settingsFile->WriteSetting(key, value);
}

std::string CQKinMainDlg::ReadSetting(const std::string& key) {
    return m_services.settingsFile ? m_services.settingsFile->ReadSetting(key) : std::string();
}

void CQKinMainDlg::ApplyLanguageName(const std::string& name) {
    m_settings.languageId = name;
    if (m_language) {
        m_language->ApplyLanguageName(name);
    }
    // The tray menu speaks the new language too.
    ui::FillTrayMenuTexts(TrayMenu(), TrayTexts());
}

void CQKinMainDlg::StoreDeviceNameAndWifiKey(const std::string& key) {
    const CQKVRXClientEx* client = m_session.Client();
    WriteSetting("DeviceNameByVornCipher", client ? client->receiverName : std::string());
    WriteSetting("WifiKeyByVornCipher", key);
}

void CQKinMainDlg::ShowReceiverRebootNotice() {
    m_features->ShowReceiverRebootNotice();
}

bool CQKinMainDlg::Create() {
    if (!ui::CTrayDialog::Create()) {
        return false;
    }
    return OnInitDialog();
}

void CQKinMainDlg::ClearLogFolder() {
    const std::string& folder = m_services.paths.logFolder;
    if (folder.empty()) {
        return;
    }
    // The log folder is this run's while it holds the folder's lock: a copy
    // started beside another (another runtime folder, the same data folder)
    // leaves the other's open logs alone.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::string reason;
    m_logFolderLock = platform::FileLock::Acquire(folder + "/" + kLogLockName, 0, &reason);
    if (!m_logFolderLock) {
        QK_LOG(m_log.get(), LOG_WARN, "another copy uses the log folder; its logs are kept (%s)",
               reason.c_str());
        platform::Log(platform::LogLevel::kWarning, "log",
                      "another copy of the program uses %s; its logs are kept", folder.c_str());
        return;
    }
    // Only the files of our own log folder; nothing above or beside it.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string path = folder + "/" + e->d_name;
            struct stat st {};
            if (e->d_name == std::string(kLogLockName)) {
                continue;  // the lock this run holds
            }
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                ::unlink(path.c_str());
            }
        }
        ::closedir(dir);
    }
}

void CQKinMainDlg::SetupAppLog() {
    // A copy beside another writes no application log over the other's.
    const bool ownsFolder = m_logFolderLock || m_services.paths.logFolder.empty();
    const bool wanted = m_settings.LibraryLogWanted() && m_services.writeAppLog && ownsFolder;
    if (!m_services.paths.registryFile.empty()) {
        RegistryStore registry(m_services.paths.registryFile);
        registry.SetValue(kRegistryKey, "LogPath", wanted ? m_services.paths.logFolder : "");
    }
    if (!wanted || m_services.paths.logFolder.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(m_services.paths.logFolder, ec);
    auto log = std::make_unique<Logger>();
    const std::string path = m_services.paths.logFolder + "/" + kAppLogName;
    if (log->Open(path.c_str(), LOG_DEBUG, false) != 0) {
        return;  // the program runs without its log
    }
    QK_LOG(log.get(), LOG_DEBUG, "================== Quorvane Sender Log ==================");
    QK_LOG(log.get(), LOG_DEBUG, "This program is compiled on %s %s", __DATE__, __TIME__);
    m_log = std::move(log);
    StartSoundHelper();
}

void CQKinMainDlg::StartSoundHelper() {
    const std::string folder =
        m_services.helperFolder.empty()
            ? platform::ProgramFiles::OfThisProgram().HelpersFolder(kSoundHelperName)
            : m_services.helperFolder;
    const std::string program = folder + "/" + kSoundHelperName;
    if (::access(program.c_str(), X_OK) != 0) {
        QK_LOG(m_log.get(), LOG_DEBUG, "the sound-device helper is not installed (%s)",
               program.c_str());
        return;
    }
    int error = 0;
    m_soundHelper = platform::ChildProcess::Start(
        program, {m_services.paths.logFolder + "/" + kSystemLogName}, &error);
    if (!m_soundHelper) {
        QK_LOG(m_log.get(), LOG_ERROR, "the sound-device helper did not start (%s: %d)",
               program.c_str(), error);
    }
}

bool CQKinMainDlg::OnInitDialog() {
    SetDXEMode(1);
    ClearLogFolder();
    SetupAppLog();
    // The interface language before anything is drawn: LANG when the
    // registry file holds it, else LanguageID, else the user's locale when
    // a catalog speaks it, else English; its catalog is selected.
    if (!m_services.paths.registryFile.empty()) {
        m_registry = std::make_unique<RegistryStore>(m_services.paths.registryFile);
    }
    m_language =
        std::make_unique<UiLanguage>(m_registry.get(), m_services.settingsFile, m_log.get());
    // A settings file without LanguageID (or no file) has made no choice;
    // the loaded default name is then no choice either.
    const std::string stored = m_services.settingsFile
                                   ? m_services.settingsFile->ReadSetting("LanguageID")
                                   : m_settings.languageId;
    m_settings.languageId = m_language->ChooseAtStart(stored, UserLocaleName());
    const std::string catalogs = platform::ProgramFiles::OfThisProgram().LocaleFolder();
    if (!appres::Translator::BindCatalogs(catalogs)) {
        QK_LOG(m_log.get(), LOG_WARN, "no catalogs under %s: the texts stay English",
               catalogs.c_str());
    }
    m_language->Activate();
    // The PC's side after the log is open, so that its steps are logged.
    m_system = std::make_unique<MainSystemSide>(m_services.system, m_settings, m_log.get());
    m_system->StartUp();
    // The extended screen chosen in an earlier run is made for the first
    // projection.
    m_system->SetExtendedScreenWanted(m_services.settingsFile &&
                                      m_services.settingsFile->ReadSetting("ProjectMode") == "1");
    m_session.Begin(Window(), m_log.get(), m_system.get());
    CQKVRXClientEx* client = m_session.Client();
    SetDXEVSync(m_settings.turnOffVsync ? 0 : 1);
    CommandRunner::Hooks hooks;
    hooks.makeClient = [this]() -> std::unique_ptr<VRXClient> { return m_session.MakeClient(); };
    hooks.onExit = [this](bool confirmed) { AppExit(confirmed); };
    hooks.userName = m_services.userName;
    hooks.projections = &m_session;  // the session's projection is its own
    m_runner = std::make_unique<CommandRunner>(std::move(hooks), m_log.get());
    m_search.Begin(Window(), m_runner.get(), m_log.get());

    m_wm.SetTitle(Window(), appres::Translator::Translate(std::string_view("Pemu")));
    InitTray("Quorvane Sender");
    m_parts.BuildMainPage();
    SetTrayIcon(ui::kTrayIconIdle, true);
    m_wm.Move(Window(), platform::Rect::FromXywh(-10000, -10000, kWidth, kHeight));
    // The drop shadow: hidden with the window, shown with it.
    m_shadow = std::make_unique<ui::CWndShadow>();
    m_shadow->Create(Window());
    HideMain();
    QK_LOG(m_log.get(), LOG_DEBUG, "OnInitDialog():Hide Shadow");
    if (client && m_settings.LibraryLogWanted()) {
        const std::string path = m_services.paths.LibraryLogPath(m_settings.logFile);
        client->SetLog(path.c_str(), m_settings.logLevel, m_settings.logAppend);
    }
    // The layered style where the display composites windows; the tips of
    // the page; the mixer-ready flag of the client.
    if (m_wm.SupportsLayered()) {
        SetLayered();
    }
    m_tip.CreateTipWindow(Window());
    if (client && (m_system->OsCode() >= 17 || m_system->MixerDriverState() == 0)) {
        client->mixerReady = true;
    }
    SetTimer(kTimerKeepHidden, 100);
    // The pause before the start-up steps, as a timer step: the loop runs on.
    SetTimer(kTimerStartPause, kStartPauseMs);
    m_features->CheckStartFirst(m_system->OsCode());
    QK_LOG(m_log.get(), LOG_DEBUG, "OnInitDialog():END");
    return true;
}

void CQKinMainDlg::SetLayered() {
    m_wm.SetOpacity(Window(), 255);
    m_layered = true;
}

void CQKinMainDlg::ClearLayered() {
    m_layered = false;
    m_wm.Invalidate(Window());
}

void CQKinMainDlg::ShowLoginCodeOverlay(const std::string& code) {
    if (m_overlay.Show(code)) {
        SetTimer(kTimerOverlay, 10000);
    }
}

// The start-up steps, on the UI thread once the window is set up.
void CQKinMainDlg::RunStartupSteps() {
    if (m_started) {
        return;
    }
    m_started = true;
    if (m_features->RunUpdateCheck()) {
        m_wm.PostCommand(Window(), kCmdAutoExit);
        return;
    }
    if (m_settings.firstTimeStartApplication && m_language) {
        // The first start speaks the user's language when a catalog has it.
        m_settings.languageId = m_language->SelectLanguage(UserLocaleName());
    }
    m_features->TellDesktopSession();
    if (m_settings.firstTimeStartApplication) {
        m_features->ShowFirstStartDialog();
    }
    m_features->SetupSenderIdentity();
    m_features->CheckResolution();
    if (CQKVRXClientEx* client = m_session.Client()) {
        client->SetEventTarget(Window(), kMainDialogTargetName);
    }
    m_wm.PostCommand(Window(), kCmdConnect);
    if (m_services.actions && m_services.actions->Size() > 0) {
        m_wm.PostCommand(Window(), kCmdProcessCommandFile);
    }
}

void CQKinMainDlg::ProcessCommandLineFile() {
    if (!m_services.actions || !m_runner) {
        return;
    }
    CQKVRXClientEx* client = m_session.Client();
    if (client) {
        client->SetCommandFileFlag(true);
    }
    m_runner->RunQueued(*m_services.actions);
    if (client) {
        client->SetCommandFileFlag(false);
    }
    m_search.EndChoiceAfterHandOff();
}

int CQKinMainDlg::RunBox(int type, uint32_t titleId, const std::string& text) {
    ui::CQKCommonDlg box(m_env);
    box.SetType(type);
    box.SetTitleText(appres::Translator::LoadString(titleId));
    box.SetMessageText(text);
    box.SetReference(Window());
    return m_env.runner->DoModal(box);
}

bool CQKinMainDlg::AppExit(bool confirmed) {
    if (Exiting()) {
        return true;
    }
    // A discovery pass under way is cancelled rather than ignoring the exit.
    m_search.Abort(true);
    QK_LOG(m_log.get(), LOG_DEBUG, "App exit");
    const bool streaming = m_session.Streaming();
    if (streaming) {
        const int answer = confirmed ? ui::kIdOk
                                     : RunBox(ui::kDlgOkCancelScreenBox, 65292,
                                              appres::Translator::LoadString(65305));
        if (answer != ui::kIdOk) {
            m_search.Abort(false);  // the exit is cancelled: searches go on
            return false;
        }
        m_overlay.Hide();
        // The stream's surroundings end (USB sharing among them) and the
        // client logs out.
        m_session.Exit(true);
    }
    m_search.ClearLists();
    m_features->StopConferenceRefresh();
    if (m_shadow) {
        m_shadow->Close();
    }
    m_session.Exit(false);
    // The receiver left, the PC goes back to the network it used before the
    // program moved it.
    m_features->RestoreWifiAtExit();
    // The speakers, the power plan, composition and the display mode as
    // they were before the program started.
    if (m_system) {
        m_system->Exit();
    }
    QK_LOG(m_log.get(), LOG_DEBUG, "App exit");
    m_wm.PostQuit(0);
    return true;
}

void CQKinMainDlg::SetTimer(uint32_t id, uint32_t ms) {
    m_wm.SetTimer(Window(), id, ms);
}

void CQKinMainDlg::KillTimer(uint32_t id) {
    m_wm.KillTimer(Window(), id);
}

void CQKinMainDlg::SetTrayPicture(uint32_t icon) {
    SetTrayIcon(icon, false);
}

void CQKinMainDlg::ShowMain() {
    m_wm.Show(Window(), true);
    m_wm.Invalidate(Window());
}

void CQKinMainDlg::HideMain() {
    m_wm.Show(Window(), false);
}

void CQKinMainDlg::CentreHidden() {
    HideMain();
    const platform::Rect screen = m_wm.ScreenArea();
    const int height = static_cast<int>(m_tall ? kTallHeight : kHeight);
    m_wm.Move(Window(), platform::Rect::FromXywh(screen.left + (screen.Width() - int(kWidth)) / 2,
                                                 screen.top + (screen.Height() - height) / 2,
                                                 kWidth, height));
}

int64_t CQKinMainDlg::OnMessage(platform::WindowId self, const platform::Message& msg) {
    using platform::MessageKind;
    switch (msg.kind) {
        case MessageKind::kCommand:
            if (msg.code == kCmdMenuExit) {
                AppExit();
                return 0;
            }
            OnCommand(msg.code, msg.param);
            break;  // the tray dialog sees every command too
        case MessageKind::kTimer:
            OnTimer(msg.code);
            if (msg.code < 0x7E00) {
                return 0;
            }
            break;
        case MessageKind::kClose:
            AppExit();
            return 0;
        case MessageKind::kPaint:
            if (!m_parts.PaintMainWindow(msg.rect)) {
                Paint();
            }
            return 0;
        case MessageKind::kShow:
            // Shown: the page is drawn without the layered style.
            if (msg.code == 1 && m_layered) {
                ClearLayered();
            }
            break;
        case MessageKind::kButtonDown:
            if (msg.button == platform::MouseButton::kLeft) {
                OnLButtonDown(msg.point);
            }
            break;
        case MessageKind::kMouseMove:
            OnMouseMove(msg.point);
            break;
        case MessageKind::kButtonUp:
            if (msg.button == platform::MouseButton::kLeft) {
                OnLButtonUp();
            }
            break;
        case MessageKind::kCaptureLost:
            m_drag.resizing = false;
            break;
        case MessageKind::kWheel:
            OnMouseWheel(static_cast<int>(msg.param));
            return 0;
        case MessageKind::kUser:
            if (msg.code == kClientEventMessage) {
                const auto event = static_cast<ClientEvent>(msg.param);
                if (event == ClientEvent::kOnLogin) {
                    SetTrayPicture(ui::kTrayIconLoggedIn);
                }
                m_session.OnClientEvent(event, msg.param2);
                if (event == ClientEvent::kOnLogin) {
                    // A receiver logged in to this sender: the search page
                    // gives way to its session.
                    m_search.EndChoiceAfterHandOff();
                }
                if (event == ClientEvent::kOnStartPlayImage) {
                    m_features->RestartConferenceRefresh();
                }
                return 0;
            }
            if (msg.code == kRunStartupSteps) {
                RunStartupSteps();
                return 0;
            }
            if (msg.code == kBringForwardMessage && msg.param == kBringForwardDoubleClick) {
                ShowMain();
                m_wm.Raise(Window());
                return 0;
            }
            if (msg.code == kReconnectDoneMessage) {
                m_session.OnReconnectDone();
                // The notice's end returns to the search page; without a
                // notice open the window does so here.
                if (!m_session.CloseReconnectNotice() && !m_session.Reconnected()) {
                    ReturnToSearch();
                }
                return 0;
            }
            break;
        default:
            break;
    }
    return ui::CTrayDialog::OnMessage(self, msg);
}

void CQKinMainDlg::OnTimer(uint32_t id) {
    if (m_session.OnTimer(id) || m_search.OnTimer(id) || m_features->OnTimer(id)) {
        return;
    }
    switch (id) {
        case kTimerStartPause:
            KillTimer(id);
            m_wm.Post(Window(), platform::Message::User(kRunStartupSteps));
            break;
        case kTimerOverlay:
            KillTimer(id);
            m_overlay.Hide();
            break;
        case kTimerSearchBlink:
            m_parts.AnimateWidget(10004);
            break;
        case kTimerSearchAnim:
            m_parts.AnimateWidget(10005);
            break;
        case kTimerRebootExit:
            KillTimer(id);
            if (CQKVRXClientEx* client = m_session.Client()) {
                client->Logout();
            }
            AppExit();
            break;
        case kTimerKeepHidden:
            CentreHidden();
            break;
        default:
            break;
    }
}

// --- SessionObserver -------------------------------------------------------------

void CQKinMainDlg::OnSessionStateChanged(SessionState from, SessionState to) {
    // The tray shows where the session stands.
    switch (to) {
        case SessionState::kIdle:
            SetTrayPicture(ui::kTrayIconIdle);
            break;
        case SessionState::kLoggedIn:
            SetTrayPicture(ui::kTrayIconLoggedIn);
            break;
        case SessionState::kProjecting:
            SetTrayPicture(ui::kTrayIconProjecting);
            break;
        default:
            break;
    }
    // The login code is shown to the room only while the screen is.
    if (ShowsScreen(from) && !ShowsScreen(to)) {
        m_overlay.Hide();
    }
}

void CQKinMainDlg::OnPlayStateChanged(uint32_t playState) {
    // A picture that ended by itself (an image-channel error) takes the
    // login code with it.
    if ((playState & kPlayWhereBits) == 0 && ShowsScreen(m_session.State())) {
        m_overlay.Hide();
    }
}

void CQKinMainDlg::OnStoppedByReceiver() {
    SetTimer(kTimerOverlay, 100);
    m_wm.PostCommand(Window(), kCmdRefreshStatus);
}

}  // namespace pemuapp
