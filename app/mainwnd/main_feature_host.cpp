#include "app/mainwnd/main_feature_host.h"

#include "app/mainwnd/extended_screen.h"
#include "app/mainwnd/main_dlg.h"
#include "app/mainwnd/main_window.h"
#include "app/settings/settings_file.h"
#include "platform/display/display_settings.h"
#include "platform/pump.h"
#include "platform/url_opener.h"
#include "platform/window/window_manager.h"

namespace pemuapp {

MainFeatureHost::MainFeatureHost(platform::WindowManager& wm, CQKinMainDlg& engine,
                                 MainWindow& window)
    : m_wm(wm), m_engine(engine), m_window(window) {}

MainFeatureHost::~MainFeatureHost() = default;

ui::DialogEnvironment& MainFeatureHost::DialogEnv() {
    return m_engine.DialogEnv();
}

platform::WindowId MainFeatureHost::MainWindowId() {
    return m_engine.Window();
}

platform::WindowId MainFeatureHost::SearchPageWindow() {
    return m_engine.Search().ChoiceWindow();
}

const SenderSettings& MainFeatureHost::Settings() {
    return m_engine.Settings();
}

SenderSettings& MainFeatureHost::MutableSettings() {
    return m_engine.MutableSettings();
}

std::string MainFeatureHost::ReadSetting(const std::string& key) {
    SettingsFile* file = m_engine.SettingsStore();
    return file ? file->ReadSetting(key) : std::string();
}

bool MainFeatureHost::WriteSetting(const std::string& key, const std::string& value) {
    return m_engine.WriteSetting(key, value);
}

void MainFeatureHost::HandOverLoginCode(int mode, const std::string& code) {
    CQKVRXClientEx* client = m_engine.Client();
    if (!client) {
        return;
    }
    client->SetLoginCode(mode, code.c_str());
    // The code the client answers a password check with follows the
    // feature's, which the user may have changed since the start.
    client->SetOwnLoginCode(code);
}

void MainFeatureHost::HandOverSenderIdentity(const ReplySenderDiscovery::AnnounceType& record) {
    if (CQKVRXClientEx* client = m_engine.Client()) {
        client->StartSenderServer(&record);
    }
}

std::string MainFeatureHost::UserName() {
    return m_engine.UserName();
}

void MainFeatureHost::SetMainWindowHeight(bool fourTiles) {
    // The hidden window waits centred at this size too.
    m_engine.SetTallSize(fourTiles);
    m_window.SetMainWindowHeight(fourTiles);
}

void MainFeatureHost::RefreshTiles(int argument) {
    // The conference information changed: the tiles show its senders.
    m_window.TakeConferencePositions();
    m_window.RefreshTiles(argument);
}

void MainFeatureHost::ShowMainWindow() {
    m_engine.ShowMainWindow();
}

void MainFeatureHost::ShowReceiverName(const std::string& name) {
    m_window.ShowReceiverName(name);
}

void MainFeatureHost::RedrawPage() {
    m_window.RefreshPage();
    m_wm.Invalidate(m_engine.Window());
}

void MainFeatureHost::ShowConnectStatus(uint32_t widgetId) {
    m_window.ShowConnectStatus(widgetId);
}

void MainFeatureHost::HideMainWindow() {
    m_wm.Show(m_engine.Window(), false);
}

void MainFeatureHost::ShowLoginCodeOverlay(const std::string& code) {
    m_engine.ShowLoginCodeOverlay(code);
}

void MainFeatureHost::PostCommand(uint32_t id) {
    m_wm.PostCommand(m_engine.Window(), id);
}

void MainFeatureHost::SetTimer(uint32_t id, uint32_t ms) {
    m_wm.SetTimer(m_engine.Window(), id, ms);
}

bool MainFeatureHost::KillTimer(uint32_t id) {
    return m_wm.KillTimer(m_engine.Window(), id);
}

bool MainFeatureHost::SearchChoiceOpen() {
    return m_engine.Search().ChoiceOpen();
}

bool MainFeatureHost::DeviceNameEditing() {
    return m_window.IsDeviceNameEditVisible();
}

bool MainFeatureHost::BeginSenderStatus() {
    return m_window.BeginSenderStatus();
}

void MainFeatureHost::EndSenderStatus(bool read) {
    m_window.EndSenderStatus(read);
}

void MainFeatureHost::PumpMessages() {
    ::PumpMessages();
}

void MainFeatureHost::ExitProgram() {
    m_engine.AppExit();
}

bool MainFeatureHost::Exiting() {
    return m_engine.Exiting();
}

Logger* MainFeatureHost::AppLog() {
    return m_engine.AppLog();
}

platform::UrlOpener* MainFeatureHost::UrlOpener() {
    if (!m_openerTried) {
        m_openerTried = true;
        m_opener = platform::UrlOpener::Create();
    }
    return m_opener.get();
}

std::vector<uint32_t> MainFeatureHost::OwnAddresses() {
    return m_window.OwnAddresses();
}

platform::Size MainFeatureHost::PrimaryScreenSize() {
    const platform::Rect screen = m_wm.ScreenArea();
    return {screen.Width(), screen.Height()};
}

void MainFeatureHost::ResetProjectionState() {
    m_engine.Session().ResetToSearchPage();
    m_engine.Overlay().Hide();
    m_window.SetPositions({});
    m_window.AdjustHeightAndTiles();
}

void MainFeatureHost::SetMainWindowLayered(bool layered) {
    // The window's opacity stays full either way; the layered style only
    // decides whether the compositor blends it.
    (void)layered;
    m_wm.SetOpacity(m_engine.Window(), 255);
}

std::vector<std::pair<int, int>> MainFeatureHost::DisplayModes() {
    const MainSystemSide* system = m_engine.SystemSide();
    return system ? system->Resolutions() : std::vector<std::pair<int, int>>();
}

platform::DisplaySettings* MainFeatureHost::Display() {
    return m_engine.Display();
}

void MainFeatureHost::AddListedReceiver(const std::string& name, const std::string& address) {
    m_engine.Search().AddListedReceiver({name, address});
}

bool MainFeatureHost::SetPowerManagement(bool on) {
    MainSystemSide* system = m_engine.SystemSide();
    if (system) {
        system->SetPowerManagement(on);
    }
    return system && system->PowerSwitched() == on;
}

bool MainFeatureHost::CheckExtendedScreen(uint32_t* message) {
    *message = 0;
    MainSystemSide* system = m_engine.SystemSide();
    if (!system) {
        return false;
    }
    DesktopScreenDriver driver(system->Extended());
    const ExtendedScreenCheck check =
        pemuapp::CheckExtendedScreen(&driver, system->OsCode(), m_extendedState);
    system->SetExtendedDriverState(m_extendedState.driverState);
    *message = check.messageId;
    return check.usable;
}

bool MainFeatureHost::EnterExtendedScreen(CaptureArea* area) {
    MainSystemSide* system = m_engine.SystemSide();
    if (!system || system->Extended().GetScreenNumber() < 0) {
        return false;
    }
    const std::optional<platform::ScreenArea> screen = system->Extended().ScreenArea();
    if (!screen) {
        return false;
    }
    *area = {screen->x, screen->y, screen->width, screen->height};
    m_extendedState.extendedMode = true;
    system->SetExtendedScreenWanted(true);
    return true;
}

void MainFeatureHost::BringWindowFromMonitor(ExtendedDesktop& desktop) {
    const std::optional<platform::ScreenArea> monitor = desktop.ScreenArea();
    const std::optional<platform::Rect> rect = m_wm.GetRect(m_engine.Window());
    // The primary screen ends where the monitor, placed on its right, begins.
    if (!monitor || !rect || rect->left < monitor->x) {
        return;
    }
    const int screenWidth = monitor->x;
    const int screenHeight = monitor->height;
    m_wm.Move(m_engine.Window(),
              platform::Rect::FromXywh((screenWidth - kBackFromMonitorWidth) / 2,
                                       (screenHeight - kBackFromMonitorHeight) / 3, rect->Width(),
                                       rect->Height()));
}

void MainFeatureHost::LeaveExtendedScreen() {
    MainSystemSide* system = m_engine.SystemSide();
    if (!system) {
        return;
    }
    BringWindowFromMonitor(system->Extended());
    DesktopScreenDriver driver(system->Extended());
    pemuapp::LeaveExtendedScreen(&driver, system->OsCode(), m_extendedState);
    system->SetExtendedScreenWanted(false);
    system->EndExtendedScreen();
}

}  // namespace pemuapp
