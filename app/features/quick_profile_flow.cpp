// The quick-profile flow of the search, the receiver's access-point-client
// setup (menu command 2026) and what follows it: the notice that the
// receiver reboots and the profiles forgotten.
#include "app/features/quick_profile_flow.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/features/feature_host.h"
#include "app/features/usb_sharing.h"
#include "app/receiver/address_text.h"
#include "app/receiver/quick_profile.h"
#include "app/res/translator.h"
#include "app/session/main_timers.h"
#include "app/session/session_control.h"
#include "app/settings/sender_settings.h"
#include "platform/clock.h"
#include "platform/wifi_provider.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/profile_file.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

constexpr uint32_t kTimerNotice = 206;
constexpr const char* kApClientCaption = "AP-Client Setup";
constexpr const char* kProductWord = "Pemu";

// `text` with every "%s" replaced by `word`; the catalogue text is never
// used as a format.
std::string FillEveryPlaceholder(std::string text, const std::string& word) {
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at)) {
        text.replace(at, 2, word);
        at += word.size();
    }
    return text;
}

}  // namespace

QuickProfileFlow::QuickProfileFlow(FeatureHost& host, SessionControl& session,
                                   QuickProfileOptions options)
    : m_host(host),
      m_session(session),
      m_options(std::move(options)),
      m_profilePath(m_options.profilePath.empty() ? ui::ProfileFile::InUserConfig().Path()
                                                  : m_options.profilePath) {}

void QuickProfileFlow::PrepareReceiverPage(ui::CQKCommonDlg& dlg, int type) {
    dlg.SetType(type);
    dlg.SetReference(m_host.MainWindowId());
    dlg.SetClient(m_session.ActiveClient());
    dlg.SetReceiverName(m_session.CurrentConnection().name);
}

int QuickProfileFlow::RunQuickProfile() {
    ui::CQKCommonDlg dlg(m_host.DialogEnv());
    PrepareReceiverPage(dlg, ui::kDlgQuickConnect);
    ui::ProfileFile file(m_profilePath);
    ui::ConnectionProfile current;
    if (file.LoadCurrentProfile(current)) {
        dlg.SetIpv4(ParseDottedAddress(current.serverIp));
        dlg.CurrentProfile() = current;
    }
    if (m_host.DialogEnv().runner->DoModal(dlg) != ui::kIdOk) {
        m_exitPending = false;
        return -1;
    }
    m_profileChosen = true;
    m_quickProfile = dlg.CurrentProfile();
    // The profile's network joined (and now in use): the connect's save
    // keeps it as the profile's SSID.
    const int joined = JoinProfileNetwork(m_quickProfile);
    m_session.SetWifiJoined(joined == kJoinFinished && m_options.wifi &&
                            m_options.wifi->CurrentNetwork() == m_quickProfile.ssid);

    m_host.KillTimer(kTimerSearchAnim);
    m_reconnectCount = 0;
    m_reconnectFlag = false;
    m_host.RedrawPage();
    m_host.SetTimer(kTimerSearchBlink, 500);

    const QuickProfile profile{m_quickProfile.name, m_quickProfile.ssid, m_quickProfile.serverIp,
                               m_quickProfile.userName, m_quickProfile.key};
    // The connect saves the profile as the quick profile when it succeeds.
    if (m_session.ConnectReceiverByIp(profile)) {
        m_host.ShowConnectStatus(kConnectReached);
        m_host.KillTimer(kTimerSearchBlink);
        return 0;
    }
    if (ParseDottedAddress(profile.serverIp) != 0 && m_session.ActiveClient()) {
        m_host.ShowConnectStatus(kConnectFailed);  // tried, and not reached
    }
    // The connect waits pumping messages: a quit meanwhile abandons it.
    return m_host.Exiting() ? -2 : -1;
}

WifiJoinContext QuickProfileFlow::JoinContext() {
    WifiJoinContext context;
    context.wifi = m_options.wifi;
    context.settleMs = m_options.wifiSettleMs;
    context.readSetting = m_options.wifiReadSetting;
    if (!context.readSetting) {
        context.readSetting = [this](const std::string& key) { return m_host.ReadSetting(key); };
    }
    context.writeSetting = [this](const std::string& key, const std::string& value) {
        m_host.WriteSetting(key, value);
    };
    context.env = m_host.DialogEnv();
    context.owner = m_host.MainWindowId();
    context.apFilter = m_host.Settings().filterPrefixWord;
    context.pump = [this](uint32_t ms) {
        m_host.PumpMessages();
        platform::SleepMs(ms);
    };
    Logger* log = m_host.AppLog();
    context.log = [log](const std::string& line) { QK_LOG(log, LOG_INFO, "%s", line.c_str()); };
    return context;
}

void QuickProfileFlow::TakeJoinResult(int result) {
    if (result == kJoinNotManaged) {
        ui::CQKCommonDlg box(m_host.DialogEnv());
        box.SetType(ui::kDlgWideMessageBox);
        box.SetTitleText(appres::Translator::LoadString(65292));
        box.SetMessageText(appres::Translator::LoadString(65320));
        box.SetReference(m_host.MainWindowId());
        m_host.DialogEnv().runner->DoModal(box);
        m_host.MutableSettings().autoWifi = false;
        m_host.WriteSetting("AutoWifi", "false");
    }
}

int QuickProfileFlow::JoinProfileNetwork(ui::ConnectionProfile& profile) {
    if (!ProfileStartsJoin(m_host.Settings().autoWifi, profile.ssid)) {
        return 0;
    }
    const int result = WifiJoinFlow(JoinContext()).ChooseAndJoin(true, profile);
    TakeJoinResult(result);
    return result;
}

int QuickProfileFlow::JoinChosenAccessPoint() {
    const int result = WifiJoinFlow(JoinContext()).ChooseAndJoin(false, m_quickProfile);
    TakeJoinResult(result);
    // The network joined (and now in use): a save of the quick profile
    // keeps it as its SSID.
    if (result == kJoinFinished && m_options.wifi &&
        m_options.wifi->CurrentNetwork() == m_quickProfile.ssid) {
        m_session.SetWifiJoined(true);
    }
    return result;
}

void QuickProfileFlow::RestoreWifiAtExit() {
    if (!m_options.wifi) {
        return;
    }
    WifiJoinFlow flow(JoinContext());
    flow.ReturnToRememberedNetwork();
    flow.RestoreService();
}

void QuickProfileFlow::OnApClientSetup() {
    ui::CQKCommonDlg dlg(m_host.DialogEnv());
    PrepareReceiverPage(dlg, ui::kDlgApClientConfig);
    dlg.SetTitleText(kApClientCaption);
    if (m_host.DialogEnv().runner->DoModal(dlg) == ui::kIdOk) {
        m_exitPending = true;
        m_host.KillTimer(kTimerNetQuality);
        // The USB-sharing notice closes (when its flow has ended).
        m_host.PostCommand(kCmdCloseUsbNotice);
    } else {
        m_exitPending = false;
    }
}

bool QuickProfileFlow::ClearProfiles() {
    if (m_profilePath.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::remove(m_profilePath, error);
    if (error) {
        QK_LOG(m_host.AppLog(), LOG_WARN, "ClearProfiles: %s: %s", m_profilePath.c_str(),
               error.message().c_str());
        return false;
    }
    return true;
}

void QuickProfileFlow::ShowReceiverRebootNotice() {
    m_exitPending = true;
    m_reconnectFlag = true;
    ui::CQKCommonDlg box(m_host.DialogEnv());
    box.SetType(ui::kDlgMessageBox);
    box.SetTitleText(appres::Translator::LoadString(65291));
    box.SetMessageText(FillEveryPlaceholder(appres::Translator::LoadString(65390), kProductWord));
    box.SetReference(m_host.MainWindowId());
    m_host.DialogEnv().runner->DoModal(box);
    ClearProfiles();
    m_host.KillTimer(kTimerNotice);
    m_host.RedrawPage();
    m_host.HideMainWindow();
}

}  // namespace pemuapp
