#include "app/features/wayland_notice.h"

#include <string>
#include <string_view>

#include "app/features/feature_host.h"
#include "app/res/translator.h"
#include "platform/log.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {

void WaylandNotice::Run() {
    const std::string session = m_session.Describe();
    if (!m_session.wayland) {
        QK_LOG(m_host.AppLog(), LOG_INFO, "desktop session: %s", session.c_str());
        return;
    }
    // Also on the terminal: the log may be off.
    QK_LOG(m_host.AppLog(), LOG_WARN,
           "desktop session: %s: the receivers are shown the windows of X11 programs alone",
           session.c_str());
    platform::Log(platform::LogLevel::kWarning, "session",
                  "%s: the receivers are shown the windows of X11 programs alone; log in to an "
                  "X11 session to project the whole screen",
                  session.c_str());
    if (m_host.ReadSetting(kWaylandNoticeKey) == "true") {
        return;  // the user was told at an earlier start
    }
    ui::DialogEnvironment& env = m_host.DialogEnv();
    if (!env.runner) {
        return;  // no box can be shown: the next start tells
    }
    // The message box, on the middle of the screen: the main window is not
    // shown yet.
    ui::CQKCommonDlg box(env);
    box.SetType(ui::kDlgMessageBox);
    box.SetTitleText(appres::Translator::Translate(std::string_view("Wayland session")));
    box.SetMessageText(appres::Translator::Translate(std::string_view(
        "This desktop is a Wayland session: the receivers show only the windows of X11 "
        "programs, the rest of the screen stays black.\nTo project the whole screen, log out, "
        "choose the \"Xorg\" or \"X11\" session on the login screen (under its gear or session "
        "menu) and log in again.")));
    env.runner->DoModal(box);
    if (!m_host.WriteSetting(kWaylandNoticeKey, "true")) {
        QK_LOG(m_host.AppLog(), LOG_WARN,
               "the settings file keeps no %s: the Wayland notice comes again at the next start",
               kWaylandNoticeKey);
    }
}

}  // namespace pemuapp
