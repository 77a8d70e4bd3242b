/*
 * Lets the user add a receiver by typing its address. OnManualAddDevice first hands the request to
 * a live search page by posting kCmdConnectByAddress. Only when there is no such page does it run
 * its own address dialog, list the receiver, log in to it and, on success, read its conference.
 * m_running keeps a second add from opening while one is running.
 */
#include "app/features/manual_add.h"

#include "app/features/conference_info.h"
#include "app/features/feature_host.h"
#include "app/receiver/address_text.h"
#include "app/session/session_control.h"
#include "platform/log.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_runner.h"

namespace pemuapp {
namespace {

constexpr const char* kManualAddArea = "manualadd";

}  // namespace

bool ManualAdd::HandToSearchPage() {
    platform::WindowManager* wm = platform::WindowManager::Current();
    // The window calls are made only on the UI thread. Anywhere else this returns false and the
    // caller uses its own dialog instead.
    if (!wm || !wm->IsUiThread()) {
        return false;
    }
    const platform::WindowId page = m_host.SearchPageWindow();
    if (!page || !wm->IsAlive(page)) {
        return false;
    }
    wm->Show(page, true);
    wm->PostCommand(page, kCmdConnectByAddress);
    return true;
}

bool ManualAdd::OnManualAddDevice() {
    platform::Log(platform::LogLevel::kInfo, kManualAddArea, "OnManualAddDevice");
    if (HandToSearchPage()) {
        platform::Log(platform::LogLevel::kInfo, kManualAddArea, "OnManualAddDevice:___END");
        // This returns false because nothing was added here; the search page takes over the
        // connecting.
        return false;
    }
    ui::DialogEnvironment& env = m_host.DialogEnv();
    if (m_running || !env.runner) {
        return false;  // the running add keeps its page
    }
    m_running = true;
    ui::CQKCommonDlg page(env);
    page.SetType(ui::kDlgEnterAddress);
    page.SetReference(m_host.MainWindowId());
    page.SetClient(m_session.ActiveClient());
    page.SetReceiverName(m_session.CurrentConnection().name);
    const int result = env.runner->DoModal(page);
    // The page keeps a typed address only when it is a dotted IPv4 one.
    const uint32_t address = result == ui::kIdOk ? page.Ipv4() : 0;
    bool added = false;
    if (address != 0) {
        const std::string dotted = DottedAddress(address);
        // The address is listed first with an empty name, so it stays listed even if the login
        // fails. A successful login lists it again under the receiver's name.
        m_host.AddListedReceiver("", dotted);
        if (m_session.LoginToReceiver(dotted)) {
            added = true;
            const std::string name = m_session.CurrentConnection().name;
            if (!name.empty()) {
                m_host.AddListedReceiver(name, dotted);
                // The title names the added receiver at once, not when its
                // thumbnails arrive.
                m_host.ShowReceiverName(name);
            }
            m_conference.FetchConferenceInfo();
            m_host.ShowMainWindow();
        } else {
            // A failed login leaves the nameless entry listed and resets the projection state. The
            // method then returns false.
            m_host.ResetProjectionState();
        }
    }
    m_running = false;
    platform::Log(platform::LogLevel::kInfo, kManualAddArea, "OnManualAddDevice:___END");
    return added;
}

}  // namespace pemuapp
