#include "app/features/main_window_features.h"

#include <utility>

#include "app/features/feature_host.h"

#ifndef PEMU_UPDATE_URL
#define PEMU_UPDATE_URL ""
#endif

namespace pemuapp {

MainWindowFeatures::MainWindowFeatures(FeatureHost& host, FeatureOptions options)
    : m_host(host),
      m_loginCode(host),
      m_update(host, options.updateBase.empty() ? std::string(PEMU_UPDATE_URL)
                                                : std::move(options.updateBase)),
      m_conference(host, options.thumbnailFolder.empty() ? ThumbnailStore::DefaultFolder()
                                                         : std::move(options.thumbnailFolder)),
      m_refresh(
          host,
          [this] {
              // The request's worker asks through the session's client.
              m_host.NoteSessionClient();
              m_conference.FetchConferenceInfo();
          },
          [this] { RefreshSenderStatus(); }),
      m_usb(host, options.usbControl, std::move(options.usb)),
      m_commands(host),
      m_profiles(host, options.profilePath),
      m_grisp(std::move(options.grispFolder)),
      m_manualAdd(host, m_conference),
      m_resolution(host),
      m_quickProfiles(host, {std::move(options.profilePath), options.wifi, options.wifiSettleMs,
                             std::move(options.wifiReadSetting)}) {
    if (options.checkedRows) {
        m_media = std::make_unique<MediaPlayback>(host, *options.checkedRows, [] {
            return std::unique_ptr<MediaFacts>(MediaInfoProbe::Create());
        });
    }
}

MainWindowFeatures::~MainWindowFeatures() = default;

bool MainWindowFeatures::IsUsbSharingOn() {
    return m_usb.IsSharingOn();
}

void MainWindowFeatures::StopUsbSharing() {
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
    return m_update.CheckForUpdateAtStart() == 1;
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
    if (!m_host.BeginSenderStatus()) {
        return;
    }
    const bool read = m_conference.Refresh(m_host.OwnAddresses());
    m_host.EndSenderStatus(read);
}

void MainWindowFeatures::ShowReceiverRebootNotice() {
    m_quickProfiles.ShowReceiverRebootNotice();
}

int MainWindowFeatures::RunQuickProfile() {
    return m_quickProfiles.RunQuickProfile();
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
        default:
            return m_commands.OnCommand(id);
    }
}

std::string MainWindowFeatures::ReceiverIp() {
    const std::string ip = m_host.CurrentConnection().serverIp;
    return ip.empty() ? std::string("0.0.0.0") : ip;
}

void MainWindowFeatures::OnSessionStateChanged(SessionState from, SessionState to) {
    // A receiver the search logged in to: its conference is read at once.
    if (from == SessionState::kConnecting && to == SessionState::kLoggedIn) {
        FetchConferenceInfo();
    }
    // A projection shares the devices with its receiver (a start that
    // replaced a running one keeps them attached).
    if (to == SessionState::kProjecting && from != SessionState::kProjecting) {
        StartUsbSharing(ReceiverIp());
    }
    // A projection that ended, or the exit while one runs, gives them back.
    const bool projected = ShowsScreen(from) || from == SessionState::kStarting;
    if ((to == SessionState::kLoggedIn && ShowsScreen(from)) ||
        (to == SessionState::kExiting && projected)) {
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
