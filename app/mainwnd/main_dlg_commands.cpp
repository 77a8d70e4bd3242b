// The main dialog's internal commands.
#include "app/mainwnd/main_dlg.h"
#include "app/receiver/address_text.h"
#include "app/res/translator.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {

void CQKinMainDlg::OnCommand(uint32_t id, int64_t param) {
    switch (id) {
        case kCmdProcessCommandFile:
            ProcessCommandLineFile();
            break;
        case kCmdReconnectNotice:
            if (param == kReconnectNoticeParam && !m_session.ReconnectNoticeOpen()) {
                OnReconnectNotice();
            }
            break;
        case kCmdLogoutFromDialog:
            if (CQKVRXClientEx* client = m_session.Client()) {
                client->Logout();
            }
            m_session.FollowClient();
            break;
        case kCmdConnect: {
            QK_LOG(m_log.get(), LOG_DEBUG, "IDT_CONNECT");
            if (m_search.Looking()) {
                // The search page runs (minimised, where no tray took the
                // icon): it comes back as it was.
                if (const platform::WindowId page = m_search.ChoiceWindow()) {
                    m_wm.Show(page, true);
                    m_wm.Raise(page);
                }
                break;
            }
            m_keepHidden = false;
            m_features->StopConferenceRefresh();
            // The search runs while the receiver choice is open: the choice is
            // a modal loop, and the receivers it lists come from this search.
            SetTimer(kTimerSearch, 10000);
            // The first search at once. The receiver choice searches by itself
            // as it opens: a second search beside it would find the discovery
            // ports taken, and the first answer would wait for the next pass.
            CQKVRXClientEx* client = m_session.Client();
            const bool disconnected = client && client->GetStatus() == kVrxDisconnected;
            if (!m_parts.IsDeviceNameEditVisible() && !m_search.ListPage() && !disconnected) {
                m_search.StartDiscoveryThread(false);
            }
            if (disconnected) {
                QK_LOG(m_log.get(), LOG_DEBUG, "Connecting");
                Connecting();
            }
            KillTimer(kTimerKeepHidden);
            m_features->RestartConferenceRefresh();
            if (!m_keepHidden) {
                ShowMain();
            }
            break;
        }
        case kCmdStartPlayImage:
            m_session.OnStartNotice();
            break;
        case kCmdStopAllSharing:
            if (m_closingHandled) {
                break;
            }
            m_closingHandled = true;
            // The USB devices were lost: the features give them back, and
            // the session ends before the search page returns.
            m_features->OnCommand(id);
            m_session.Leave();
            SetTrayPicture(ui::kTrayIconIdle);
            HideMain();
            Connecting();
            if (!m_search.Looking() && !m_keepHidden) {
                ShowMain();
            }
            m_closingHandled = false;
            break;
        case kCmdListPageFilled:
            m_search.TakeDiscoveryResult(true);
            SetTimer(kTimerListPage, 5000);
            break;
        case kCmdStoppedByReceiver:
            m_session.OnStoppedByReceiver();
            break;
        case kCmdConnectionClosed:
            OnConnectionClosed();
            break;
        case kCmdStopPlayImage:
            m_session.OnStopNotice();
            break;
        case kCmdAutoExit:
            QK_LOG(m_log.get(), LOG_DEBUG, "IDT_AUTO_EXIT");
            AppExit();
            break;
        case kCmdListFilled:
            m_search.TakeDiscoveryResult(false);
            break;
        case kCmdMenuSearch:
            OnSearch();
            break;
        case kCmdThumbnailsReady: {
            const CQKVRXClientEx* client = m_session.Client();
            m_parts.ShowReceiverName(client ? client->receiverName : std::string());
            m_features->OnCommand(id);
            m_wm.Invalidate(Window());
            break;
        }
        case kCmdConferenceInfoReady:
            // The features take the report: the window's height and tiles
            // follow the conference, and the refresh goes on.
            m_features->OnCommand(id);
            QK_LOG(m_log.get(), LOG_DEBUG, "IDT_AUTOGETCONFERENCEINFO:__END");
            m_wm.Invalidate(Window());
            break;
        case kCmdWifiResult:
            OnWifiResult(param);
            break;
        default:
            // The page's own commands first, then the features'.
            if (!m_parts.OnPageCommand(id)) {
                m_features->OnCommand(id);
            }
            break;
    }
}

void CQKinMainDlg::OnReconnectNotice() {
    ShowMain();
    if (m_session.RunReconnectNotice()) {
        ReturnToSearch();
    }
}

void CQKinMainDlg::OnWifiResult(int64_t result) {
    if (result == kWifiNotManaged) {
        // The PC's wireless network is not this program's to join.
        RunBox(ui::kDlgWideMessageBox, 65292, appres::Translator::LoadString(65320));
    }
    KillTimer(kTimerSearchAnim);
    ShowSearchPage();
}

void CQKinMainDlg::OnConnectionClosed() {
    KillTimer(kTimerSearch);
    if (m_closingHandled) {
        return;
    }
    m_closingHandled = true;
    SetTimer(kTimerOverlay, 100);
    if (m_session.OnConnectionClosed()) {
        // The reconnect runs: the window stays as it is meanwhile.
        m_closingHandled = false;
        return;
    }
    HideMain();
    Connecting();
    if (!m_keepHidden) {
        ShowMain();
    }
    SetTimer(kTimerSearch, 10000);
    m_closingHandled = false;
}

}  // namespace pemuapp
