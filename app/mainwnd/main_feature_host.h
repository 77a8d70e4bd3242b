// MainFeatureHost: the FeatureHost of the running program, over the main
// dialog's engine (settings, client, dialogs, overlay, exit) and the main
// window (tiles, height, own addresses).
//
// Ownership: borrows the window manager, the engine and the window; all
// three outlive it.
// THREADING: as FeatureHost: PostCommand from any thread, the rest on the
// user-interface thread.
#pragma once

#include <memory>

#include "app/features/feature_host.h"
#include "app/mainwnd/extended_screen.h"

namespace platform {
class WindowManager;
}

namespace pemuapp {

class CQKinMainDlg;
class MainWindow;

class MainFeatureHost final : public FeatureHost {
public:
    MainFeatureHost(platform::WindowManager& wm, CQKinMainDlg& engine, MainWindow& window);
    ~MainFeatureHost() override;
    MainFeatureHost(const MainFeatureHost&) = delete;
    MainFeatureHost& operator=(const MainFeatureHost&) = delete;

    ui::DialogEnvironment& DialogEnv() override;
    platform::WindowId MainWindowId() override;
    platform::WindowId SearchPageWindow() override;
    const SenderSettings& Settings() override;
    SenderSettings& MutableSettings() override;
    std::string ReadSetting(const std::string& key) override;
    bool WriteSetting(const std::string& key, const std::string& value) override;
    void HandOverLoginCode(int mode, const std::string& code) override;
    void HandOverSenderIdentity(const ReplySenderDiscovery::AnnounceType& record) override;
    std::string UserName() override;
    void SetMainWindowHeight(bool fourTiles) override;
    void RefreshTiles(int argument) override;
    void ShowMainWindow() override;
    void ShowReceiverName(const std::string& name) override;
    void RedrawPage() override;
    void ShowConnectStatus(uint32_t widgetId) override;
    void HideMainWindow() override;
    void ShowLoginCodeOverlay(const std::string& code) override;
    void PostCommand(uint32_t id) override;
    void SetTimer(uint32_t id, uint32_t ms) override;
    bool KillTimer(uint32_t id) override;
    bool SearchChoiceOpen() override;
    bool DeviceNameEditing() override;
    bool BeginSenderStatus() override;
    void EndSenderStatus(bool read) override;
    void PumpMessages() override;
    void ExitProgram() override;
    bool Exiting() override;
    Logger* AppLog() override;
    platform::UrlOpener* UrlOpener() override;
    std::vector<uint32_t> OwnAddresses() override;
    platform::Size PrimaryScreenSize() override;
    void ResetProjectionState() override;
    void SetMainWindowLayered(bool layered) override;
    std::vector<std::pair<int, int>> DisplayModes() override;
    platform::DisplaySettings* Display() override;
    bool SetPowerManagement(bool on) override;
    bool CheckExtendedScreen(uint32_t* message) override;
    bool EnterExtendedScreen(CaptureArea* area) override;
    void LeaveExtendedScreen() override;
    // The window, moved onto the extended screen's monitor, would lie off
    // the screen once the monitor goes: it comes back to the primary screen,
    // centred and a third down as a 320 x 86 box would be (its own size
    // stays: the page does not fit a smaller one).
    void BringWindowFromMonitor(ExtendedDesktop& desktop);
    static constexpr int kBackFromMonitorWidth = 320;
    static constexpr int kBackFromMonitorHeight = 86;
    void AddListedReceiver(const std::string& name, const std::string& address) override;

private:
    platform::WindowManager& m_wm;
    CQKinMainDlg& m_engine;
    MainWindow& m_window;
    // Made on first use: a desktop without an opener logs it once.
    std::unique_ptr<platform::UrlOpener> m_opener;
    bool m_openerTried = false;
    // The extended screen's flags as its check and its leaving keep them.
    ExtendedScreenState m_extendedState;
};

}  // namespace pemuapp
