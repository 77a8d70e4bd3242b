/*
 * Builds and owns the main window's features and routes engine steps, menu commands and session
 * events to them. Most methods forward to a single feature. OnCommand claims the feature command
 * ids and passes every other id to MenuCommands. USB sharing is started and stopped in three
 * places: before the session's own start and stop requests, on session-state changes the session
 * does not cover, and when the receiver stops the session or the connection is lost.
 */
#include "app/features/main_window_features.h"

#include <utility>

#include "app/features/feature_host.h"
#include "app/session/session_control.h"

#ifndef PEMU_UPDATE_URL
#define PEMU_UPDATE_URL ""
#endif

namespace pemuapp {

MainWindowFeatures::MainWindowFeatures(FeatureHost& host, SessionControl& session,
                                       FeatureOptions options)
    : m_host(host),
      m_loginCode(host, session),
      m_update(host, options.updateBase.empty() ? std::string(PEMU_UPDATE_URL)
                                                : std::move(options.updateBase)),
      m_conference(host, session,
                   options.thumbnailFolder.empty() ? ThumbnailStore::DefaultFolder()
                                                   : std::move(options.thumbnailFolder)),
      m_refresh(
          host, [this] { m_conference.FetchConferenceInfo(); }, [this] { RefreshSenderStatus(); }),
      m_usb(host, session, options.usbControl, std::move(options.usb)),
      m_commands(host, session),
      m_profiles(host, session, options.profilePath),
      m_grisp(std::move(options.grispFolder)),
      m_manualAdd(host, session, m_conference),
      m_resolution(host),
      m_waylandNotice(host, std::move(options.desktopSession)),
      m_quickProfiles(host, session,
                      {std::move(options.profilePath), options.wifi, options.wifiSettleMs,
                       std::move(options.wifiReadSetting)}) {
    if (options.checkedRows) {
        // The factory is stored, not called, so a MediaFacts object is made only when playback
        // asks for one. Without checked rows m_media stays null.
        m_media = std::make_unique<MediaPlayback>(host, session, *options.checkedRows, [] {
            return std::unique_ptr<MediaFacts>(MediaInfoProbe::Create());
        });
    }
}

MainWindowFeatures::~MainWindowFeatures() = default;

bool MainWindowFeatures::IsUsbSharingOn() {
    return m_usb.IsSharingOn();
}

void MainWindowFeatures::StopUsbSharing() {
    // Checking first makes the stop a no-op when nothing is shared, so the many callers below need
    // not track the sharing state.
    if (m_usb.IsSharingOn()) {
        m_usb.StopSharing();
    }
}

void MainWindowFeatures::StartUsbSharing(const std::string& ip) {
    // A start that replaced a running one keeps the devices attached.
    if (m_usb.Enabled() && !m_usb.IsSharingOn()) {
        m_usb.StartSharing(ip);
    }
}

bool MainWindowFeatures::RunUpdateCheck() {
    // Only a result of 1 counts as a taken update. Every other value gives false.
    return m_update.CheckForUpdateAtStart() == 1;
}

void MainWindowFeatures::TellDesktopSession() {
    m_waylandNotice.Run();
}

void MainWindowFeatures::ShowFirstStartDialog() {
    m_loginCode.ShowFirstStartLoginCodeDialog();
}

void MainWindowFeatures::FetchConferenceInfo() {
    m_conference.FetchConferenceInfo();
}

void MainWindowFeatures::SetupSenderIdentity() {
    m_loginCode.SetupSenderIdentity();
}

void MainWindowFeatures::CheckResolution() {
    m_resolution.Run();
}

void MainWindowFeatures::CheckStartFirst(int osCode) {
    m_commands.CheckStartFirst(osCode);
}

bool MainWindowFeatures::OnTimer(uint32_t id) {
    return m_refresh.OnTimer(id);
}

void MainWindowFeatures::RestartConferenceRefresh() {
    m_refresh.Restart();
}

void MainWindowFeatures::StopConferenceRefresh() {
    m_refresh.Stop();
}

void MainWindowFeatures::RefreshSenderStatus() {
    // When the host refuses to begin, neither the conference read nor EndSenderStatus happens, so
    // each End follows a successful Begin.
    if (!m_host.BeginSenderStatus()) {
        return;
    }
    // Refresh's answer tells EndSenderStatus whether the conference was actually read.
    const bool read = m_conference.Refresh(m_host.OwnAddresses());
    m_host.EndSenderStatus(read);
}

void MainWindowFeatures::ShowReceiverRebootNotice() {
    m_quickProfiles.ShowReceiverRebootNotice();
}

int MainWindowFeatures::RunQuickProfile() {
    return m_quickProfiles.RunQuickProfile();
}

void MainWindowFeatures::RestoreWifiAtExit() {
    m_quickProfiles.RestoreWifiAtExit();
}

bool MainWindowFeatures::OnCommand(uint32_t id) {
    switch (id) {
        case kCmdShowLoginCode:
            m_loginCode.OnShowLoginCode();
            return true;
        case kCmdCheckForUpdate:
            m_update.OnCheckForUpdate();
            return true;
        case kCmdConferenceUpdated:
            // The refresh is told of the report before the conference reacts to it.
            m_refresh.OnReported();
            m_conference.OnConferenceUpdated();
            return true;
        case kCmdRefreshStatus:
            m_refresh.OnStatusCommand();
            return true;
        case kCmdThumbnailsReady:
            m_conference.OnThumbnailsReady();
            return true;
        case kCmdEnableUsbSharing:
            m_usb.OnEnableZAMP();
            return true;
        case kCmdCloseUsbNotice:
            m_usb.OnCloseNotice();
            return true;
        case kCmdStopAllUsbDevices:
            // The devices were lost (Porvane's report): they are given back.
            StopUsbSharing();
            return true;
        case kCmdToggleRepeat:
            // The command counts as handled even when no media playback exists, so it never
            // reaches MenuCommands.
            if (m_media) {
                m_media->ToggleMediaRepeat();
            }
            return true;
        case kCmdChangeLoginCode:
            m_loginCode.OnChangeLoginCode();
            return true;
        case kCmdOpenGrisp:
            m_grisp.OnOpenGrisp();
            return true;
        case kCmdCopyToDesktop:
            m_grisp.OnCopyDesktop();
            return true;
        case kCmdSaveProfile:
            m_profiles.OnSaveProfile();
            return true;
        case kCmdManageProfile:
            m_profiles.OnManageProfile();
            return true;
        case kCmdManualAddDevice:
            m_manualAdd.OnManualAddDevice();
            return true;
        case kCmdApClientSetup:
            m_quickProfiles.OnApClientSetup();
            return true;
        case kCmdJoinAccessPoint:
            m_quickProfiles.JoinChosenAccessPoint();
            return true;
        // Any id not listed above goes to MenuCommands, whose answer decides whether the id was
        // handled.
        default:
            return m_commands.OnCommand(id);
    }
}

void MainWindowFeatures::BeforeStart(const std::string& address) {
    StartUsbSharing(address);
}

void MainWindowFeatures::BeforeStop() {
    StopUsbSharing();
}

void MainWindowFeatures::OnSessionStateChanged(SessionState from, SessionState to) {
    // A receiver the search logged in to: its conference is read at once.
    if (from == SessionState::kConnecting && to == SessionState::kLoggedIn) {
        FetchConferenceInfo();
    }
    // The exit while a projection runs, and a reconnect that gave up, give
    // the devices back; every other start and stop of the session applies
    // the sharing rule before its request (SessionSharing).
    const bool projected = ShowsScreen(from) || from == SessionState::kStarting;
    if ((to == SessionState::kExiting && projected) ||
        (from == SessionState::kReconnecting && to == SessionState::kIdle)) {
        StopUsbSharing();
    }
}

void MainWindowFeatures::OnStoppedByReceiver() {
    StopUsbSharing();
}

void MainWindowFeatures::OnConnectionLost(bool reconnecting) {
    // A reconnect brings the projection back with the devices still shared.
    if (!reconnecting) {
        StopUsbSharing();
        m_refresh.OnConnectionLost();
    }
}

}  // namespace pemuapp
