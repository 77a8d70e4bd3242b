// Connect and login, the projection settings handed to the client, and the
// error messages every flow shows.
#include "app/receiver/address_text.h"
#include "app/receiver/feature_flags.h"
#include "app/res/translator.h"
#include "app/session/main_timers.h"
#include "app/session/play_state.h"
#include "app/session/receiver_session.h"
#include "app/settings/sender_settings.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

// Product identifier handed to the client's SetProductID once either connect flow has logged in.
constexpr const char* kProductName = "Pemu Quorvane Sender";
// Timeout passed to ConnectToDeviceThruIP by both connect flows.
constexpr int kConnectSeconds = 10;
// The byte of the receiver's record that ApplyReceiverRecordFlag reads.
constexpr size_t kRecordFlagOffset = 63;

// One row maps a client error code to the string resource shown for it; several codes share one
// string.
struct ErrorRow {
    int code;
    uint32_t stringId;
};
// Every code in the table is distinct, so the linear search in ErrorMessageStringId finds at most
// one row.
constexpr ErrorRow kErrorRows[] = {
    {-6528001, 65273}, {-6528002, 65299}, {-6528102, 65299}, {-6528201, 65299}, {-6528202, 65299},
    {-6528203, 65299}, {-6528306, 65299}, {-6528101, 65275}, {-6528323, 65275}, {-6528301, 65272},
    {-6528302, 65400}, {-6528303, 65298}, {-6528304, 65304}, {-6528313, 65304}, {-6528314, 65304},
    {-6528501, 65304}, {-6528503, 65304}, {-6528504, 65304}, {-6528505, 65304}, {-6528305, 65303},
    {-6528316, 65300}, {-6528401, 65306}, {-6528405, 65306}, {-6528402, 65330}, {-6528403, 65331},
};

// The receiver's flag 15 of its announce record.
bool FeatureFlag15(const DevAnnounce& record) {
    // Value-initialized, so a flag that ParseFeatureFlags leaves untouched reads as 0 (off).
    ReceiverFeatureFlags flags{};
    ParseFeatureFlags(&flags, record.GetOptionBlock());
    return flags[15] != 0;
}

}  // namespace

// A code that is not listed, such as -1, yields 0. ShowErrorMessage treats 0 as "show nothing".
uint32_t ErrorMessageStringId(int code) {
    for (const ErrorRow& row : kErrorRows) {
        if (row.code == code) {
            return row.stringId;
        }
    }
    return 0;
}

// A code with no row shows no box at all, so a new client error stays silent until a row is added
// for it.
void ReceiverSession::ShowErrorMessage(int code) {
    const uint32_t id = ErrorMessageStringId(code);
    if (id != 0) {
        RunBox(ui::kDlgMessageBox, 65292, appres::Translator::LoadString(id));
    }
}

// Pushes the session settings onto the active client. It runs after each login and again in
// Presentation before a start, so settings changed between projections reach the next stream.
void ReceiverSession::SetVrxSpecFunc() {
    CQKVRXClientEx* client = Active();
    if (!client) {
        return;
    }
    QK_LOG(m_log, LOG_DEBUG, "SetVrxSpecFunc JpegQuality=%d, MaxFPS=%d", m_settings.jpegQuality,
           m_settings.maxFps);
    client->SetJpegQuality(m_settings.jpegQuality);
    client->SetMaxFPS(m_settings.maxFps);
    // When H264 is asked for but the receiver lacks it, m_settings itself is rewritten to auto.
    // Later calls, and anything else reading the settings, then see auto.
    if (m_settings.codecType == kCodecH264) {
        if (client->IsH264Supported()) {
            client->SetImageCoding(kCodecH264);
        } else {
            m_settings.codecType = kCodecAuto;  // for the rest of the run
            client->SetImageCoding(kCodecAuto);
        }
    } else {
        client->SetImageCoding(m_settings.codecType);
    }
    client->SetCapLayer(m_settings.enableAsc);
    // The enlarge factor depends only on the receiver's H264 support, not on the codec chosen
    // above.
    if (client->IsH264Supported()) {
        client->SetEnlargeFactor(8);
    }
    client->SetImageScaler(false);
    // Speed mode means no pre-buffering: 0 when m_speedy is set, otherwise 1000. SetSpeedScreen
    // changes the same value while a projection runs.
    QK_LOG(m_log, LOG_DEBUG, m_speedy ? "PreBufTime(0)" : "PreBufTime(1000)");
    client->SetPreBufTime(m_speedy ? 0 : 1000);
    client->SetDeOverscanOffset(m_settings.tvExpandWidth, m_settings.tvExpandHeight);
    client->SetCursorScale(m_settings.cursorSize);
}

// Only the character '1' at kRecordFlagOffset sets the flag; any other byte, including 0, clears
// it. The client's statusBytes are zeroed whichever way the flag goes.
void ReceiverSession::ApplyReceiverRecordFlag(const DevAnnounce& record) {
    m_receiverRecordFlag = record.bytes[kRecordFlagOffset] == '1';
    if (m_client) {
        m_client->statusBytes.fill(0);
    }
    QK_LOG(m_log, LOG_DEBUG, "ApplyReceiverRecordFlag: %d", m_receiverRecordFlag ? 1 : 0);
}

// Returns true only after a login that leaves the state kLoggedIn. The login is either taken over
// from the choice page, made with the stored code in code mode, or made by prompting the user.
bool ReceiverSession::LoginToReceiver(const std::string& addressText) {
    if (!m_client) {
        return false;
    }
    // An empty or 0.0.0.0 address means the receiver kept in the client.
    uint32_t address = ParseDottedAddress(addressText);
    if (address == 0) {
        address = m_client->receiverAddress;
    }
    if (address == 0) {
        ShowErrorMessage(-6528001);
        return false;
    }
    std::string user = UserName();
    DevAnnounce record;
    // Sampled before the connect, so the check after it can tell a login that appeared during the
    // connect from one held before it.
    const bool heldBefore = HoldsLogin(m_state);
    // A failed connect shows a fixed string rather than the client's error code.
    if (m_client->ConnectToDeviceThruIP(address, &record, kConnectSeconds) < 0) {
        RunBox(ui::kDlgMessageBox, 65292, appres::Translator::LoadString(65273));
        return false;
    }
    if (!heldBefore && HoldsLogin(m_state)) {
        // A login made elsewhere while this one connected (a command
        // line's start) holds the session now: no code is asked for.
        QK_LOG(m_log, LOG_DEBUG, "LoginToReceiver: the session holds a login made meanwhile");
        return false;
    }
    std::string code;
    // In this branch code stays empty and no Login call is made.
    if (m_client->GetStatus() != kVrxDisconnected && m_client->currentPeer == address) {
        // The choice page has logged in to this receiver already, with this
        // client: the session is taken over as it is.
    } else if (record.GetCodeMode() != 0) {
        // In code mode the stored setting is used without asking. A single failed Login ends the
        // attempt, unlike the prompt loop below.
        m_client->loginCodeStored = true;
        code = m_client->loginCode = m_settings.loginCode;
        if (m_client->Login(address, user.c_str(), code.c_str()) < 0) {
            ShowErrorMessage(m_client->GetErrorCode());
            return false;
        }
    } else {
        // Repeats until a Login succeeds or the prompt is dismissed. Each failure shows its
        // message and then prompts again.
        for (;;) {
            ui::CQKCommonDlg prompt(m_env);
            prompt.SetType(ui::kDlgReceiverPassword);
            prompt.SetReceiverName(record.GetName());
            prompt.SetReference(m_window);
            // Points at the stack dialog only while DoModal runs, so CloseLoginPrompt can reach
            // it. It is cleared before the dialog goes out of scope.
            m_loginPrompt = &prompt;
            const int asked = m_env.runner->DoModal(prompt);
            m_loginPrompt = nullptr;
            if (asked != ui::kIdOk) {
                return false;
            }
            code = prompt.LoginCode();
            // An empty name in the prompt keeps the value from UserName().
            if (!prompt.UserName().empty()) {
                user = prompt.UserName();
            }
            m_client->loginCode = code;
            m_client->userName = user;
            if (m_client->Login(address, user.c_str(), code.c_str()) >= 0) {
                break;
            }
            ShowErrorMessage(m_client->GetErrorCode());
        }
    }
    // Prefers the IPv4 address the record announces; when that is 0, the address that was dialed
    // is kept.
    m_client->receiverAddress = record.GetIPv4() ? record.GetIPv4() : address;
    m_client->receiverName = m_client->connectName = record.GetName();
    m_client->description = record.GetDescription();
    m_client->SetProductID(kProductName);
    m_client->featureFlag15 = FeatureFlag15(record);
    m_lastAddress = address;
    m_lastUser = user;
    ReleaseTaken();  // the session's own client holds the login now
    // The client is configured and its record flag applied before SetState, so the state reads
    // logged in only after both are done.
    SetVrxSpecFunc();
    ApplyReceiverRecordFlag(record);
    SetState(SessionState::kLoggedIn);
    return true;
}

// False when no login prompt is up; otherwise it reports whether the prompt's CloseRunning
// succeeded.
bool ReceiverSession::CloseLoginPrompt() {
    return m_loginPrompt && m_loginPrompt->CloseRunning();
}

// Logs in with the receiver's default code whatever the record's code mode is. It then saves the
// profile and starts projecting unless the receiver reports it is in use.
bool ReceiverSession::ConnectReceiverByIp(const QuickProfile& profile) {
    const std::string& user = profile.userName;
    const uint32_t address = ParseDottedAddress(profile.serverIp);
    if (!m_client || address == 0) {
        return false;  // 0.0.0.0 is never connected to
    }
    DevAnnounce record;
    if (m_client->ConnectToDeviceThruIP(address, &record, kConnectSeconds) < 0) {
        RunBox(ui::kDlgMessageBox, 65292, appres::Translator::LoadString(65273));
        return false;
    }
    // The receiver's fixed default code; the sender's own code is left alone.
    if (m_client->Login(address, user.c_str(), VRXClient::kDefaultLoginCode) < 0) {
        ShowErrorMessage(m_client->GetErrorCode());
        return false;
    }
    ApplyReceiverRecordFlag(record);
    m_client->receiverName = m_client->connectName = record.GetName();
    m_client->receiverAddress = address;
    m_client->loginCode = VRXClient::kDefaultLoginCode;
    m_client->userName = user;
    m_client->SetProductID(kProductName);
    m_client->description = record.GetDescription();
    m_client->featureFlag15 = FeatureFlag15(record);
    m_lastAddress = address;
    m_lastUser = user;
    // Without a config folder nothing is saved. A failed save is only logged, and the login
    // stands.
    if (!m_services.configFolder.empty()) {
        std::string reason;
        if (!SaveQuickProfile(m_services.configFolder + "/" + kProfileFileName, profile,
                              m_wifiJoined, &reason)) {
            QK_LOG(m_log, LOG_WARN, "SaveQuickProfile: %s", reason.c_str());
        }
    }
    ReleaseTaken();
    SetVrxSpecFunc();
    SetState(SessionState::kLoggedIn);
    // StartProjectionUnlessBusy treats any nonzero byte as another user's session and then only
    // marks the play state stopped. If both bytes stay 0, it starts a projection.
    uint8_t status[2] = {0, 0};
    m_client->GetDeviceStatus(status);
    StartProjectionUnlessBusy(status);
    NotifyPlayState();
    return true;
}

void ReceiverSession::LoginToKeptReceiver() {
    QK_LOG(m_log, LOG_DEBUG, "ShowEmptyLoginDialog()");
    if (Exiting() || !m_client) {
        return;
    }
    // Cleared first; LoginToReceiver sets it again only on the code-mode path.
    m_client->loginCodeStored = false;
    // Even after a failed login, the page gets the current play state and a repaint.
    if (!LoginToReceiver("0.0.0.0")) {
        NotifyPlayState();
        m_wm.Invalidate(m_window);
        return;
    }
    // Read before the dialog, so the busy check uses the receiver's status at login time, not the
    // status after the user answers.
    uint8_t status[2] = {0, 0};
    m_client->GetDeviceStatus(status);
    ui::CQKCommonDlg ask(m_env);
    ask.SetType(ui::kDlgMainMenu);
    ask.SetReceiverName(m_client->receiverName);
    ask.SetReference(m_window);
    if (m_env.runner->DoModal(ask) == ui::kIdCancel) {
        return;
    }
    // Passing true lets StartProjectionUnlessBusy wait for the desktop to settle when the system
    // side wants an extended screen.
    StartProjectionUnlessBusy(status, true);
    NotifyPlayState();
    m_wm.Invalidate(m_window);
    QK_LOG(m_log, LOG_DEBUG, "ShowEmptyLoginDialog():__END");
}

// Returns false only when the user declines to leave a projection that is running or paused.
// Otherwise it logs out and returns true, including when there is no client.
bool ReceiverSession::ConfirmLeave() {
    CQKVRXClientEx* client = Active();
    if (!client) {
        return true;
    }
    const int status = client->GetStatus();
    if (status == kVrxProjecting || status == kVrxPaused) {
        if (RunBox(ui::kDlgOkCancelScreenBox, 65292, appres::Translator::LoadString(65305)) !=
            ui::kIdOk) {
            return false;
        }
    }
    Leave();
    return true;
}

// ShowsScreen is checked while m_state still holds the old state, so the unmute and
// ProjectionEnded calls happen only for a session that was showing the screen. SetState moves to
// idle last.
void ReceiverSession::Leave() {
    KillTimer(kTimerNetQuality);
    if (CQKVRXClientEx* client = Active()) {
        client->Logout();
    }
    if (m_system && ShowsScreen(m_state)) {
        m_system->UnmuteUnlessMutedAtStart();
        m_system->ProjectionEnded();
    }
    m_replayState = 0;
    SetState(SessionState::kIdle);
}

}  // namespace pemuapp
