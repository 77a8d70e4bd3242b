// QuickProfileFlow: the main window's quick profiles and the receiver's
// access-point-client setup. The search starts with the profile choice
// (type 18, preset with the file's current profile): the profile's network
// joined when AutoWifi is on, then the connect to its receiver, which saves
// the profile when it is reached. The setup page (menu command 2026) sets
// the receiver up as a client of another network; the receiver then
// reboots, the user is told so, and the profiles are forgotten.
//
// The flow draws nothing itself: the search page's status and the page go
// through the FeatureHost.
// THREADING: user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/features/wifi_join.h"
#include "ui/dialogs/cqk_common_dlg.h"

namespace platform {
class WifiProvider;
}

namespace pemuapp {

class FeatureHost;
class SessionControl;

// The quick connect's status widgets on the search page: the receiver
// reached, or not.
inline constexpr uint32_t kConnectReached = 10012, kConnectFailed = 10013;
// The receiver's access-point-client setup (menu command).
inline constexpr uint32_t kCmdApClientSetup = 2026;
// The PC joins a network the user picks from those it sees (menu command).
inline constexpr uint32_t kCmdJoinAccessPoint = 2028;

struct QuickProfileOptions {
    // The profiles' file (profile.ini); empty: the one in the user's
    // settings folder.
    std::string profilePath;
    // The PC's wireless networks (the Wi-Fi join); null: no joins.
    platform::WifiProvider* wifi = nullptr;
    // The join's settling time after the address change (ms).
    uint32_t wifiSettleMs = kSettleMs;
    // The settings file's stored values the join reads (its restore keys
    // and the stored key); null: the window's settings file.
    std::function<std::string(const std::string& key)> wifiReadSetting;
};

class QuickProfileFlow {
public:
    QuickProfileFlow(FeatureHost& host, SessionControl& session, QuickProfileOptions options);

    // The search's quick profile: 0 when the receiver was reached, -2 when
    // the connect was abandoned (the program is ending), -1 otherwise (the
    // search then goes on).
    int RunQuickProfile();
    // A quick profile's network: joined when AutoWifi is on and the profile
    // names one (not "<<Existing Network>>"). 50006 tells the user and
    // turns AutoWifi off. The join result, or 0 when nothing was joined.
    int JoinProfileNetwork(ui::ConnectionProfile& profile);
    // Menu command 2028: the access points the PC sees, strongest first
    // (type 1), the key of the one picked (type 4, unless it is open), and
    // the join. The join result, or 0 when none was picked.
    int JoinChosenAccessPoint();
    // At the exit: the network the PC used before the first join given back
    // when that is due, then the wireless service (RestoreWifiService).
    void RestoreWifiAtExit();
    // Menu command 2026: the receiver's access-point-client page (type 21).
    void OnApClientSetup();
    // After the setup: tells the user that the receiver reboots, forgets
    // the profiles and hides the window.
    void ShowReceiverRebootNotice();
    // Deletes the profiles' file; false (logged) when it stays.
    bool ClearProfiles();

    const std::string& ProfileFilePath() const { return m_profilePath; }
    // The flags the flows keep: the exit waits for the receiver's reboot,
    // a profile was chosen, the reconnect after the reboot, its count.
    bool ExitPending() const { return m_exitPending; }
    bool ProfileChosen() const { return m_profileChosen; }
    bool ReconnectFlag() const { return m_reconnectFlag; }
    int ReconnectCount() const { return m_reconnectCount; }
    const ui::ConnectionProfile& CurrentQuickProfile() const { return m_quickProfile; }

private:
    // A page about the receiver in use: its type, the client and its name.
    void PrepareReceiverPage(ui::CQKCommonDlg& dlg, int type);
    // The join's window, settings, provider and log.
    WifiJoinContext JoinContext();
    // A join's result on the window: the PC's Wi-Fi not managed here tells
    // the user and turns AutoWifi off.
    void TakeJoinResult(int result);

    FeatureHost& m_host;
    SessionControl& m_session;
    QuickProfileOptions m_options;
    std::string m_profilePath;
    bool m_exitPending = false;
    bool m_profileChosen = false;
    bool m_reconnectFlag = false;
    int m_reconnectCount = 0;
    ui::ConnectionProfile m_quickProfile;
};

}  // namespace pemuapp
