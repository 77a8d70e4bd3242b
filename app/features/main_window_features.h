// MainWindowFeatures: the main window's features behind one object. The
// engine hands its feature steps and the feature commands of its menus
// here (EngineFeatures); everything the features need of the window goes
// through the FeatureHost they are given. As a SessionObserver the features follow the
// receiver session: a login the search made reads the conference, a
// projection shares the USB devices, and its end gives them back.
//
// THREADING: user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/features/conference_info.h"
#include "app/features/conference_refresh.h"
#include "app/features/engine_features.h"
#include "app/features/grisp_launcher.h"
#include "app/features/login_code.h"
#include "app/features/manual_add.h"
#include "app/features/media_playback.h"
#include "app/features/menu_commands.h"
#include "app/features/profile_commands.h"
#include "app/features/quick_profile_flow.h"
#include "app/features/resolution_check.h"
#include "app/features/update_check.h"
#include "app/features/usb_sharing.h"
#include "app/features/wayland_notice.h"
#include "app/session/session_control.h"
#include "app/session/session_observer.h"

namespace pemuapp {

class FeatureHost;
class SessionControl;

// Menu commands the features handle.
inline constexpr uint32_t kCmdShowLoginCode = 2001;
inline constexpr uint32_t kCmdCheckForUpdate = 2033;
inline constexpr uint32_t kCmdChangeLoginCode = 20230;

struct FeatureOptions {
    // The update server's address when the settings name none (empty: the
    // build's default).
    std::string updateBase;
    // Where the conference thumbnails go (empty: the user's cache folder).
    std::string thumbnailFolder;
    // Porvane's control object (borrowed; null: no USB sharing).
    CClientDeviceControl* usbControl = nullptr;
    UsbSharingConfig usb;
    // The receiver list's checked projector rows (borrowed; null: no media
    // playback).
    CheckedReceivers* checkedRows = nullptr;
    // The connection profiles (empty: profile.ini of the user's config
    // folder).
    std::string profilePath;
    // The PC's wireless networks for the quick profiles' Wi-Fi join
    // (borrowed; null: no joins), the join's settling time, and the stored
    // settings it reads (null: none).
    platform::WifiProvider* wifi = nullptr;
    uint32_t wifiSettleMs = kSettleMs;
    std::function<std::string(const std::string& key)> wifiReadSetting;
    // Where the Grisp program is looked for (empty: the program's folder).
    std::string grispFolder;
    // The desktop session the program runs in (the program reads its
    // environment; none set: an X11 session).
    platform::DesktopSession desktopSession;
};

class MainWindowFeatures final : public EngineFeatures,
                                 public SessionObserver,
                                 public SessionSharing {
public:
    MainWindowFeatures(FeatureHost& host, SessionControl& session, FeatureOptions options = {});
    ~MainWindowFeatures() override;
    MainWindowFeatures(const MainWindowFeatures&) = delete;
    MainWindowFeatures& operator=(const MainWindowFeatures&) = delete;

    // --- EngineFeatures ----------------------------------------------------------
    // The start-up update check; true when the user took an update.
    bool RunUpdateCheck() override;
    // The desktop session logged; the Wayland notice when it is due.
    void TellDesktopSession() override;
    // The first-start login-code dialog.
    void ShowFirstStartDialog() override;
    // The sender-server side's identity and login code (start-up).
    void SetupSenderIdentity() override;
    // Whether projections switch the screen to 1920 x 1080, asked once.
    void CheckResolution() override;
    void CheckStartFirst(int osCode) override;
    // A feature command; false when `id` is none of them.
    bool OnCommand(uint32_t id) override;
    bool OnTimer(uint32_t id) override;
    void RestartConferenceRefresh() override;
    void StopConferenceRefresh() override;
    // The conference read on this thread between the page's Begin and End
    // of the sender status (also the page's own refresh after its actions).
    void RefreshSenderStatus() override;
    void ShowReceiverRebootNotice() override;
    int RunQuickProfile() override;
    void RestoreWifiAtExit() override;

    // --- the page's calls ---------------------------------------------------------
    bool IsUsbSharingOn();
    void StopUsbSharing();
    void FetchConferenceInfo();
    // Shares the USB devices with the receiver at `ip` when the setting
    // wants it (the flows that start a projection).
    void StartUsbSharing(const std::string& ip);

    // --- SessionSharing: the USB-sharing rule before the session's requests --------
    void BeforeStart(const std::string& address) override;
    void BeforeStop() override;

    // --- SessionObserver: the cases no action of the session covers ------------------
    void OnSessionStateChanged(SessionState from, SessionState to) override;
    void OnStoppedByReceiver() override;
    void OnConnectionLost(bool reconnecting) override;

    LoginCodeFeature& LoginCode() { return m_loginCode; }
    UpdateCheck& Updates() { return m_update; }
    ConferenceInfo& Conference() { return m_conference; }
    ConferenceRefresh& Refresh() { return m_refresh; }
    UsbSharing& Usb() { return m_usb; }
    MenuCommands& Commands() { return m_commands; }
    GrispLauncher& Grisp() { return m_grisp; }
    ManualAdd& ManualAddDevice() { return m_manualAdd; }
    QuickProfileFlow& QuickProfiles() { return m_quickProfiles; }
    // Null without checked rows.
    MediaPlayback* Media() { return m_media.get(); }

private:
    FeatureHost& m_host;
    LoginCodeFeature m_loginCode;
    UpdateCheck m_update;
    ConferenceInfo m_conference;
    ConferenceRefresh m_refresh;
    UsbSharing m_usb;
    MenuCommands m_commands;
    ProfileCommands m_profiles;
    GrispLauncher m_grisp;
    ManualAdd m_manualAdd;
    ResolutionCheck m_resolution;
    WaylandNotice m_waylandNotice;
    QuickProfileFlow m_quickProfiles;
    std::unique_ptr<MediaPlayback> m_media;
};

}  // namespace pemuapp
