// The receiver choice of the search page and the logins that follow it:
// the search itself, the candidate loop, the hand-off that ends the choice,
// and the entry of a receiver's name or address.
#include <algorithm>
#include <cstring>
#include <utility>

#include "app/client/vrx_client_ex.h"
#include "app/receiver/address_text.h"
#include "app/search/receiver_search.h"
#include "app/session/main_timers.h"
#include "app/session/receiver_session.h"
#include "app/startup/command_runner.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

// The record of a receiver the choice names only by {name, address}: the
// found record when discovery listed it, else one with just those two.
DevAnnounce RecordOf(const ui::DiscoveredReceiver& row, const std::vector<DevAnnounce>& found) {
    const uint32_t address = ParseDottedAddress(row.ip);
    for (const DevAnnounce& record : found) {
        if (address != 0 && record.GetIPv4() == address) {
            return record;
        }
    }
    DevAnnounce record;
    record.SetIPv4(address);
    const size_t n = std::min(row.name.size(), DevAnnounce::kNameSize - 1);
    std::memcpy(record.bytes + DevAnnounce::kNameOffset, row.name.data(), n);
    return record;
}

}  // namespace

CandidateOutcome ClassifyReceiverChoice(int result, int closeCode, int selectedRow,
                                        size_t receivers) {
    if (closeCode == 2) {
        return CandidateOutcome::kMinimise;
    }
    const bool rowChosen = selectedRow >= 0 && static_cast<size_t>(selectedRow) < receivers;
    if (rowChosen) {
        return CandidateOutcome::kChosen;
    }
    return result == ui::kIdOk ? CandidateOutcome::kEmptyLogin : CandidateOutcome::kNone;
}

ReceiverSearch::LookResult ReceiverSearch::Look(bool closeToTray) {
    QK_LOG(m_log, LOG_DEBUG, "Connecting()");
    if (m_looking || m_session.Exiting()) {
        return LookResult::kNotRun;
    }
    m_looking = true;
    m_closeToTray = closeToTray;
    m_toTray = false;
    m_passedOver.clear();  // a new search offers every receiver again
    m_handedOff = false;
    // The search page, then the receiver choice and the login it leads to.
    m_wm.Invalidate(m_window);
    m_wm.SetTimer(m_window, kTimerSearchBlink, 500);
    m_session.BeginConnecting();
    const bool loggedIn = TryListedReceivers();
    m_session.EndConnecting();
    m_view.RefreshTiles(30130);
    QK_LOG(m_log, LOG_DEBUG, "Connecting():__END");
    m_looking = false;
    if (m_toTray) {
        return LookResult::kToTray;
    }
    return loggedIn ? LookResult::kLoggedIn : LookResult::kNotLoggedIn;
}

platform::WindowId ReceiverSearch::ChoiceWindow() const {
    return m_choice ? m_choice->Window() : platform::WindowId{};
}

bool ReceiverSearch::PrepareCandidates() {
    if (m_session.Exiting()) {
        return false;
    }
    ui::CQKCommonDlg choice(m_env);
    choice.SetType(ui::kDlgLookingForReceiver);
    choice.SetClient(m_session.Client());
    choice.SetReference(m_window);
    choice.SetPassedOver(m_passedOver);
    choice.SetCloseMinimises(!m_closeToTray);
    m_choice = &choice;
    const int result = m_env.runner->DoModal(choice);
    m_choice = nullptr;
    const std::vector<ui::DiscoveredReceiver>& rows = choice.Receivers();
    const std::vector<DevAnnounce>& pageRecords = choice.ReceiverRecords();
    switch (ClassifyReceiverChoice(result, choice.CloseCode(), choice.SelectedRow(), rows.size())) {
        case CandidateOutcome::kEmptyLogin:
            m_session.LoginToKeptReceiver();
            return false;
        case CandidateOutcome::kMinimise:
            // The choice went to the tray: it stays there until the tray
            // icon brings the window back.
            m_wm.KillTimer(m_window, kTimerSearchAnim);
            m_wm.KillTimer(m_window, kTimerConnectPage);
            m_toTray = true;
            return false;
        case CandidateOutcome::kNone:
            return false;
        case CandidateOutcome::kChosen:
            break;
    }
    // The chosen receiver is the candidate; the lists follow the choice.
    const size_t chosen = static_cast<size_t>(choice.SelectedRow());
    std::vector<DevAnnounce> records;
    std::vector<ReceiverRow> listed;
    // The page's own records where it has them row for row; else the
    // discovery's, found by address.
    const bool ownRecords = pageRecords.size() == rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        records.push_back(ownRecords ? pageRecords[i] : RecordOf(rows[i], m_records));
        listed.push_back({rows[i].name, rows[i].ip});
    }
    m_chosenIp = rows[chosen].ip;
    m_candidates.assign(1, records[chosen]);
    m_records.swap(records);
    m_receivers.swap(listed);
    m_listOnly = choice.ListOnly();
    m_candidateIndex = 0;
    return true;
}

bool ReceiverSearch::TryListedReceivers() {
    bool loggedIn = false;
    CQKVRXClientEx* client = m_session.Client();
    while (!loggedIn && PrepareCandidates()) {
        if (!client || m_candidateIndex >= m_candidates.size()) {
            break;
        }
        const DevAnnounce& candidate = m_candidates[m_candidateIndex];
        // A list handed over by the page names receivers only: unless a
        // client of this run is logged in to the chosen one already, the
        // main client logs in to it (the login-code question included).
        CQKVRXClientEx* loggedInAlready = m_listOnly ? LoggedInTo(candidate.GetIPv4()) : nullptr;
        client->receiverAddress = candidate.GetIPv4();
        client->receiverName = client->connectName = candidate.GetName();
        client->description = candidate.GetDescription();
        client->loginCodeStored = candidate.GetCodeMode() != 0;
        if (client->loginCodeStored) {
            client->loginCode.clear();
        }
        if (loggedInAlready) {
            m_session.TakeOverLogin(loggedInAlready);
            loggedIn = true;
            break;
        }
        if (!HoldsLogin(m_session.State()) && m_session.LoginToReceiver("")) {
            loggedIn = true;
            break;
        }
        if (HoldsLogin(m_session.State())) {
            // A login made elsewhere (a command line's start, handed over
            // while this one connected) is the session's already: the
            // search ends with it.
            QK_LOG(m_log, LOG_DEBUG, "a login made elsewhere: the search ends with it");
            m_handedOff = false;
            if (VRXClient* active = m_session.ActiveClient()) {
                if (std::string name = active->GetDeviceRecord().GetName(); !name.empty()) {
                    client->receiverName = std::move(name);
                }
            }
            loggedIn = true;
            break;
        }
        if (std::exchange(m_handedOff, false)) {
            if (CQKVRXClientEx* other = HandedOffClient()) {
                m_session.TakeOverLogin(other);
                loggedIn = true;
                break;
            }
        }
        // Not logged in: back to the search page, and the choice again. A
        // receiver the page handed over by itself is not handed over again
        // in this search (the user declined its code, or it failed).
        if (m_listOnly) {
            m_passedOver.push_back(m_chosenIp);
        }
        m_wm.Invalidate(m_window);
        m_view.RefreshTiles(30130);
    }
    if (loggedIn) {
        m_view.ShowReceiverName(client->receiverName);
    }
    m_view.RefreshTiles(30130);
    return loggedIn;
}

bool ReceiverSearch::AskReceiverEntry() {
    ui::CQKCommonDlg entry(m_env);
    entry.SetType(ui::kDlgLoginCodePrompt);
    entry.SetReference(m_window);
    if (m_env.runner->DoModal(entry) != ui::kIdOk) {
        return false;
    }
    m_enteredReceiverText = entry.EnteredText();
    return true;
}

void ReceiverSearch::EndChoiceAfterHandOff() {
    if (m_session.Exiting()) {
        return;
    }
    if (!m_choice) {
        // The choice has handed a receiver over and its code is asked for:
        // the login made elsewhere ends that question, and the search takes
        // the login over.
        if (m_looking && HandedOffClient() && m_session.CloseLoginPrompt()) {
            m_handedOff = true;
            QK_LOG(m_log, LOG_DEBUG, "a login made elsewhere: the code prompt ends");
        }
        return;
    }
    std::vector<ui::DiscoveredReceiver> rows;
    std::vector<DevAnnounce> records;
    // The session's own login (a receiver logged in to the sender server),
    // then the command file's.
    if (CQKVRXClientEx* own = m_session.Client();
        own && own->GetStatus() != kVrxDisconnected && HoldsLogin(m_session.State())) {
        DevAnnounce record = own->GetDeviceRecord();
        const uint32_t address =
            own->receiverAddress ? own->receiverAddress : own->currentPeer.load();
        if (record.GetIPv4() == 0) {
            record.SetIPv4(address);
        }
        rows.push_back({record.GetName(), DottedAddress(record.GetIPv4())});
        records.push_back(record);
    }
    for (size_t i = 0; m_runner && i < m_runner->ClientCount(); ++i) {
        const CommandRunner::ClientEntry& entry = m_runner->Client(i);
        if (!entry.client || entry.client->GetStatus() == kVrxDisconnected) {
            continue;
        }
        DevAnnounce record = entry.client->GetDeviceRecord();
        if (record.GetIPv4() == 0) {
            record.SetIPv4(entry.address);
        }
        rows.push_back({record.GetName(), DottedAddress(record.GetIPv4())});
        records.push_back(record);
    }
    if (m_choice->EndWithReceivers(std::move(rows), std::move(records))) {
        QK_LOG(m_log, LOG_DEBUG, "a login made elsewhere: the choice ends");
    }
}

CQKVRXClientEx* ReceiverSearch::HandedOffClient() {
    for (size_t i = 0; m_runner && i < m_runner->ClientCount(); ++i) {
        const CommandRunner::ClientEntry& entry = m_runner->Client(i);
        if (entry.client && entry.client->GetStatus() != kVrxDisconnected) {
            // The runner's clients are made by the session's factory.
            return dynamic_cast<CQKVRXClientEx*>(entry.client.get());
        }
    }
    return nullptr;
}

CQKVRXClientEx* ReceiverSearch::LoggedInTo(uint32_t address) {
    if (address == 0) {
        return nullptr;
    }
    CQKVRXClientEx* client = m_session.Client();
    if (client && client->GetStatus() != kVrxDisconnected &&
        (client->receiverAddress == address || client->currentPeer == address)) {
        return client;
    }
    for (size_t i = 0; m_runner && i < m_runner->ClientCount(); ++i) {
        const CommandRunner::ClientEntry& entry = m_runner->Client(i);
        if (entry.client && entry.address == address &&
            entry.client->GetStatus() != kVrxDisconnected) {
            // The runner's clients are made by the session's factory.
            return dynamic_cast<CQKVRXClientEx*>(entry.client.get());
        }
    }
    return nullptr;
}

}  // namespace pemuapp
