// CQKinMainDlg: the program's main window and the owner of everything that
// lives for a run: the receiver session (its client, login, projection and
// reconnect), the command-file runner with its per-receiver clients, the
// application log, the receiver lists and the tray icon. This is its
// engine: the lifecycle (OnInitDialog, the start-up steps, AppExit, the
// destructor), the routing of messages, commands and timers, the receiver
// search, the tray and the mouse of the borderless window. The page is
// reached through MainWindowParts (what it draws and its own widgets), the
// window's features through EngineFeatures (their start-up steps, commands
// and timers, the conference refresh, the quick-profile and reboot flows);
// both learn of the session through SessionObserver. Every modal dialog
// goes through the DialogRunner of its environment.
//
// Threads: one user-interface thread runs every handler. Discovery passes
// run on workers that build their results locally, post them and stop by
// token; the destructor joins them within a bound. Timers and waits follow
// the window layer's clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/client/client_events.h"
#include "app/client/main_commands.h"
#include "app/client/vrx_client_ex.h"
#include "app/features/engine_features.h"
#include "app/mainwnd/login_code_overlay.h"
#include "app/mainwnd/main_window_parts.h"
#include "app/search/receiver_search.h"
#include "app/session/main_system_side.h"
#include "app/session/main_timers.h"
#include "app/session/play_state.h"
#include "app/session/receiver_session.h"
#include "app/session/worker_threads.h"
#include "app/settings/sender_paths.h"
#include "app/settings/sender_settings.h"
#include "app/startup/command_action.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/main_window_services.h"
#include "ui/widgets/di_notify_check.h"
#include "ui/widgets/skin_images.h"
#include "ui/widgets/tip_wnd.h"
#include "ui/widgets/tray_dialog.h"
#include "ui/widgets/wnd_shadow.h"
#include "vrxclientsdk/VRPClient/DevAnnounce.h"

class Logger;

namespace platform {
class ChildProcess;
class FileLock;
}  // namespace platform

namespace pemuapp {

class CommandRunner;
class RegistryStore;
class SettingsFile;
class UiLanguage;

// Results of the Wi-Fi join (the argument of kCmdWifiResult).
inline constexpr int64_t kWifiInUse = 50002;
inline constexpr int64_t kWifiNotManaged = 50006;
// The message that brings the main window forward (a double click elsewhere).
inline constexpr uint32_t kBringForwardMessage = 0x8000 + 100;
inline constexpr int64_t kBringForwardDoubleClick = 515;

// The first `count` characters of UTF-8 `text` (whole characters).
std::string FirstCharacters(const std::string& text, size_t count);

class CQKinMainDlg : public ui::CTrayDialog, public ui::MainWindowServices, public SessionObserver {
public:
    using ClientFactory = ReceiverSession::ClientFactory;

    struct Services {
        SenderSettings settings;
        SenderPaths paths;
        SettingsFile* settingsFile = nullptr;  // null: settings are not written
        ClientFactory makeClient;              // null: plain CQKVRXClientEx
        ui::DialogRunner* runner = nullptr;    // null: the window runner
        CommandActionQueue* actions = nullptr;
        std::string userName;  // empty: the platform's user name
        // The skin folder (png/, bmp/) the dialogs draw from; empty: the
        // program's data folder (platform/program_files.h).
        std::string skinFolder;
        // The application log file; empty: none (LogFile off).
        bool writeAppLog = true;
        // Seconds of a discovery pass (the product's 5).
        int discoverySeconds = 5;
        // A worker's wait (the reconnect's pauses); null: real sleep. Tests
        // move the fake clock here.
        std::function<void(uint32_t ms)> workerWait;
        // Bound of the wait for the client to become idle at the end.
        uint32_t busyWaitMs = 10000;
        // The PC's audio output, power plans and display (each may be null).
        SystemServices system;
        // The folder of the sound-device helper "Wemble"; empty: the
        // program's helper folder.
        std::string helperFolder;
        // The dialogs' page code and the access points the PC sees
        // (borrowed; null: not available).
        ui::PageOperations* pages = nullptr;
        platform::WifiProvider* wifi = nullptr;
    };

    // `parts` (the page) must outlive the window.
    CQKinMainDlg(platform::WindowManager& wm, MainWindowParts& parts, Services services);
    ~CQKinMainDlg() override;

    // The window's features, before Create (borrowed until DetachFeatures;
    // they are made after the engine, whose settings and session they
    // use). Before and after, the engine hands them nothing.
    void AttachFeatures(EngineFeatures& features) { m_features = &features; }
    void DetachFeatures();

    // Creates the window (hidden, off screen) and runs OnInitDialog.
    bool Create();
    bool OnInitDialog();
    // The orderly exit; true when the program is ending. While a stream
    // runs it asks first, unless the exit is `confirmed` already.
    bool AppExit(bool confirmed = false);

    // --- what the engine's parts and tests read ----------------------------
    // The receiver session (its client, login, projection, reconnect).
    ReceiverSession& Session() { return m_session; }
    const ReceiverSession& Session() const { return m_session; }
    CQKVRXClientEx* Client() { return m_session.Client(); }
    // The receiver search (discovery, the receivers found, the choice).
    ReceiverSearch& Search() { return m_search; }
    const ReceiverSearch& Search() const { return m_search; }
    Logger* AppLog() { return m_log.get(); }
    CommandRunner* Runner() { return m_runner.get(); }
    bool Exiting() const { return m_session.Exiting(); }
    // More than two conference rows: the window uses its tall size (the
    // features say so as the conference information comes).
    bool TallSize() const { return m_tall; }
    void SetTallSize(bool tall) { m_tall = tall; }
    const ui::DialogEnvironment& DialogEnv() const { return m_env; }
    ui::DialogEnvironment& DialogEnv() { return m_env; }
    // The settings file; null when settings are not written.
    SettingsFile* SettingsStore() { return m_services.settingsFile; }
    // The PC's display; null when not available.
    platform::DisplaySettings* Display() { return m_services.system.display; }
    // The user name the sender logs in with.
    std::string UserName() const { return m_session.UserName(); }
    // Shows the main window where it belongs.
    void ShowMainWindow() { ShowMain(); }
    // The login-code overlay for ten seconds.
    void ShowLoginCodeOverlay(const std::string& code);
    // The settings the window's settings panel changes for the rest of the run.
    SenderSettings& MutableSettings() { return m_settings; }
    LoginCodeOverlay& Overlay() { return m_overlay; }
    // The program's tooltip window (the page registers its tips with it).
    ui::CTipWnd& TipWindow() { return m_tip; }
    const ui::DiNotifyCheck& TimerWindow() const { return m_timerWindow; }
    // The window carries the layered style (alpha 255).
    bool Layered() const { return m_layered; }
    MainSystemSide* SystemSide() { return m_system.get(); }
    // The window's drop shadow; null before OnInitDialog.
    const ui::CWndShadow* Shadow() const { return m_shadow.get(); }

    // --- the search page ------------------------------------------------------
    // The menu's search: the projecting session's question, the quick
    // profile first, then the search page.
    void OnSearch();
    // The search page and its receiver choice (ReceiverSearch::Look); a
    // choice that went to the tray keeps the window hidden. Without a tray
    // icon, closing the page minimises it instead.
    void Connecting();
    // After a reconnect that gave up (or was cancelled): the play state
    // reset, the search page shown and the search running again.
    void ReturnToSearch();

    // --- the windowing side ---------------------------------------------------------
    int64_t OnMessage(platform::WindowId self, const platform::Message& msg) override;
    // The keyboard of the main window (key-down only): Enter commits the
    // device name, Space does nothing, Esc cancels the name or leaves the
    // list page, Up and Down scroll the receiver list, F5 refreshes.
    bool PreTranslate(platform::WindowId self, const platform::Message& msg) override;
    void OnCommand(uint32_t id, int64_t param);
    void OnTimer(uint32_t id);

    // --- SessionObserver: the tray icon and the login-code overlay -------------------
    void OnSessionStateChanged(SessionState from, SessionState to) override;
    void OnPlayStateChanged(uint32_t playState) override;
    void OnStoppedByReceiver() override;

    // --- MainWindowServices --------------------------------------------------------
    const SenderSettings& Settings() const override { return m_settings; }
    bool WriteSetting(const std::string& key, const std::string& value) override;
    std::string ReadSetting(const std::string& key) override;
    int RunDeviceDiscover(std::vector<DevAnnounce>& result) override {
        return m_search.RunDeviceDiscover(result);
    }
    std::unique_ptr<VRXClient> MakeClient(platform::WindowId eventTarget) override;
    std::unique_ptr<VRXClient> MakeRowClient(platform::WindowId eventTarget,
                                             int64_t eventSource) override;
    VRXClient* MainClient() override { return m_session.Client(); }
    int StopProjection(VRXClient& client) override { return m_session.Stop(client); }
    platform::WindowId MainWindowId() const override { return Window(); }
    std::string LanguageName() const override { return m_settings.languageId; }
    // The language menu's choice: LanguageID is written by the page; the
    // catalog switches at once and LANG follows.
    void ApplyLanguageName(const std::string& name) override;
    void StoreDeviceNameAndWifiKey(const std::string& key) override;
    void ShowReceiverRebootNotice() override;

private:
    // Codes of the start-up steps and of the workers' results, posted to the
    // window itself.
    static constexpr uint32_t kRunStartupSteps = 0x5E10;
    // The layered style on (alpha 255) or off; the flag follows.
    void SetLayered();
    void ClearLayered();
    void SetupAppLog();
    // Starts the sound-device helper with the system log path when it is
    // installed; it runs on its own.
    void StartSoundHelper();
    void ClearLogFolder();
    void RunStartupSteps();
    void ProcessCommandLineFile();
    void SetTimer(uint32_t id, uint32_t ms);
    void KillTimer(uint32_t id);
    void SetTrayPicture(uint32_t icon);
    void ShowMain();
    void HideMain();
    void CentreHidden();
    int RunBox(int type, uint32_t titleId, const std::string& text);
    void OnConnectionClosed();
    void OnReconnectNotice();
    void Paint();
    // The search page as Connecting and the Wi-Fi result show it.
    void ShowSearchPage();
    void OnWifiResult(int64_t result);
    void CommitDeviceName();
    // The mouse on the window itself (client coordinates).
    void OnLButtonDown(platform::Point client);
    void OnMouseMove(platform::Point client);
    void OnLButtonUp();
    void OnMouseWheel(int steps);
    bool InBottomEdge(platform::Point client) const;
    // The north-south sizing arrow (true) or the arrow as the window's cursor.
    void ShowSizingCursor(bool sizing);
    void ResizeStep(platform::Point screen);

    platform::WindowManager& m_wm;
    MainWindowParts& m_parts;
    EngineFeatures* m_features;  // never null: the detached stand-in
    Services m_services;
    SenderSettings m_settings;
    ui::WindowDialogRunner m_windowRunner;
    std::unique_ptr<ui::SkinImages> m_skin;
    ui::DialogEnvironment m_env;
    ReceiverSession m_session;
    ReceiverSearch m_search;
    // Held while this run owns the log folder (its files are cleared at
    // start only then).
    std::unique_ptr<platform::FileLock> m_logFolderLock;
    std::unique_ptr<Logger> m_log;
    // The interface language: LANG of the registry file over LanguageID.
    std::unique_ptr<RegistryStore> m_registry;
    std::unique_ptr<UiLanguage> m_language;
    // The sound-device helper; it ends with the program.
    std::unique_ptr<platform::ChildProcess> m_soundHelper;
    LoginCodeOverlay m_overlay;
    ui::CTipWnd m_tip;
    // The dialog's timer window ("WND_TIMER_CLASS"): it turns its timers into
    // calls on a handler, and no part of the program sets one or arms a
    // timer on it, so it stays idle; it goes with the dialog.
    ui::DiNotifyCheck m_timerWindow;
    // The window's drop shadow (shown where a compositor runs); it follows
    // the window's showing, hiding and moving by itself.
    std::unique_ptr<ui::CWndShadow> m_shadow;
    bool m_layered = false;
    std::unique_ptr<MainSystemSide> m_system;  // outlives the session's client
    std::unique_ptr<CommandRunner> m_runner;

    // Flags of the commands and timers.
    bool m_closingHandled = false;
    bool m_keepHidden = false;
    bool m_started = false;
    bool m_tall = false;

    // The mouse: the drag anchor and the bottom-edge resize.
    struct Drag {
        platform::Point anchor;
        bool resizing = false;
        bool sizingCursor = false;  // the window shows the sizing arrow
    };
    Drag m_drag;
};

}  // namespace pemuapp
