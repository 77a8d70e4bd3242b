// The main window's search: the menu's search command, the search page
// the connect command and a lost connection lead to, and the return to it.
#include "app/mainwnd/main_dlg.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {

void CQKinMainDlg::OnSearch() {
    QK_LOG(m_log.get(), LOG_DEBUG, "OnSearch()");
    if (!m_session.ConfirmLeave()) {
        return;
    }
    KillTimer(kTimerSearchBlink);
    SetTimer(kTimerSearchAnim, 500);
    m_wm.Invalidate(Window());
    if (CQKVRXClientEx* client = m_session.Client()) {
        client->receiverName.clear();
        client->userName.clear();
        client->loginCode.clear();
    }
    // The current connection profile's receiver first; the listed
    // receivers only when that found nothing.
    if (m_features->RunQuickProfile() == -1) {
        Connecting();
    }
    QK_LOG(m_log.get(), LOG_DEBUG, "OnSearch():__END");
}

void CQKinMainDlg::ShowSearchPage() {
    m_wm.Invalidate(Window());
    SetTimer(kTimerSearchBlink, 500);
}

void CQKinMainDlg::Connecting() {
    KillTimer(kTimerSearchAnim);
    // The search page stands alone, as at start: the window of the receiver
    // left goes while the page and the login it leads to run, and comes
    // back when they end.
    const bool shown = !m_search.Looking() && m_wm.IsVisible(Window());
    if (shown) {
        HideMain();
    }
    // Without a tray icon a closed page is minimised instead: nothing else
    // could bring the program back.
    const ReceiverSearch::LookResult result = m_search.Look(InTray());
    if (result == ReceiverSearch::LookResult::kToTray) {
        // The choice went to the tray: the window stays there until the
        // tray icon brings it back.
        m_keepHidden = true;
        HideMain();
    } else if (shown) {
        ShowMain();
    }
}

void CQKinMainDlg::ReturnToSearch() {
    if (m_search.Looking()) {
        return;
    }
    m_session.ResetToSearchPage();
    SetTrayPicture(ui::kTrayIconIdle);
    m_parts.RefreshTiles(30130);  // the lost receiver's tiles go
    HideMain();
    Connecting();
    if (!m_keepHidden) {
        ShowMain();
    }
    // The search goes on every 10 s, as after any lost connection.
    SetTimer(kTimerSearch, 10000);
}

}  // namespace pemuapp
