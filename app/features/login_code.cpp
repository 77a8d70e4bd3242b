/*
 * Keeps the sender's login code in memory, mirrored to the "LoginCode" setting, and passes it to
 * the sender-server side through the host. Every change goes through Store, which logs only
 * whether a code is set and writes the setting. Changes then go through HandOver, except the
 * first-start dialog, whose code reaches the server later through SetupSenderIdentity. The dialogs
 * run modally through the host's dialog environment and return the typed code only on OK.
 */
#include "app/features/login_code.h"

#include <algorithm>
#include <cstring>

#include "app/features/feature_host.h"
#include "app/session/session_control.h"
#include "app/settings/sender_settings.h"
#include "platform/log.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"
#include "vrxclientsdk/VRXClient/senderserver/SenderServer.h"

namespace pemuapp {
namespace {

constexpr const char* kLoginCodeArea = "logincode";

}  // namespace

LoginCodeFeature::LoginCodeFeature(FeatureHost& host, SessionControl& session)
    : m_host(host),
      m_session(session),
      m_code(host.Settings().loginCode),
      m_firstStart(host.Settings().firstTimeStartApplication) {}

// A cancelled dialog and a missing runner both return nullopt, so callers treat them alike and
// keep the current code.
std::optional<std::string> LoginCodeFeature::AskForCode(int type, bool layered,
                                                        const std::string& initial) {
    ui::DialogEnvironment& env = m_host.DialogEnv();
    ui::CQKCommonDlg dlg(env);
    dlg.SetType(type);
    dlg.SetLayered(layered);
    dlg.SetClient(m_session.ActiveClient());
    dlg.SetLoginCode(initial);
    dlg.SetInitialText(initial);
    dlg.SetReference(m_host.MainWindowId());
    if (!env.runner || env.runner->DoModal(dlg) != ui::kIdOk) {
        return std::nullopt;
    }
    return dlg.LoginCode();
}

bool LoginCodeFeature::Store(const std::string& code) {
    m_code = code;
    platform::Log(platform::LogLevel::kInfo, kLoginCodeArea, "LoginCode changed: %s",
                  code.empty() ? "(none)" : "xxxx");
    // m_code has already changed even when this setting write fails. The write's result is what
    // Store returns.
    return m_host.WriteSetting("LoginCode", code);
}

void LoginCodeFeature::ShowFirstStartLoginCodeDialog() {
    if (!m_firstStart) {
        return;
    }
    // The random code is only offered in the dialog. It is stored only if the user confirms with
    // OK.
    const std::string offered = m_code.empty() ? SenderServer::MakeRandomLoginCode() : m_code;
    if (const auto code = AskForCode(ui::kDlgSetPassword, false, offered)) {
        Store(*code);
    }
    m_firstStart = false;
    m_host.WriteSetting("FirstTimeStartApplication", "false");
}

void LoginCodeFeature::SetupSenderIdentity() {
    ReplySenderDiscovery::AnnounceType record;
    const std::string name = m_host.UserName();
    // The field keeps a terminating zero.
    const size_t n = std::min(name.size(), sizeof(record.senderName) - 1);
    std::memcpy(record.senderName, name.data(), n);
    record.senderName[n] = '\0';
    // The code first: the identity starts the sender server, which then
    // has it from its first start (without one it would not listen).
    HandOver();
    m_host.HandOverSenderIdentity(record);
}

void LoginCodeFeature::HandOver() {
    if (m_code.empty()) {
        m_host.HandOverLoginCode(SenderServer::kNoLoginCode, "");
    } else {
        m_host.HandOverLoginCode(SenderServer::kGivenLoginCode, m_code);
    }
}

void LoginCodeFeature::OnChangeLoginCode() {
    m_host.ShowMainWindow();
    // The main window is shown on every call. While a change dialog is open, a repeated command
    // stops here instead of opening a second one.
    if (m_changeOpen) {
        return;
    }
    m_changeOpen = true;
    if (const auto code = AskForCode(ui::kDlgChangePassword, true, m_code)) {
        Store(*code);
        HandOver();
    }
    // The flag is cleared after both OK and cancel, so the next command can open the dialog again.
    m_changeOpen = false;
}

void LoginCodeFeature::Change(const std::string& code) {
    // An equal code causes no setting write and no hand-over.
    if (code == m_code) {
        return;
    }
    Store(code);
    HandOver();
}

void LoginCodeFeature::OnShowLoginCode() {
    if (m_code.empty() || m_code == VRXClient::kDefaultLoginCode) {
        return;
    }
    m_host.ShowLoginCodeOverlay(m_code);
}

}  // namespace pemuapp
