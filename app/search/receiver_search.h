// ReceiverSearch: how the main window finds a receiver. It owns the
// discovery passes (the search page's and the receiver-list page's
// background workers, and the pass the dialogs run), the receivers they
// found, and the candidate loop: the receiver choice of the search page,
// the login to the chosen receiver through the session, asked again after
// a failed login, with the receivers passed over in this search.
//
// It is not the session: it logs in through ReceiverSession and leaves the
// state to it. It draws nothing itself: the receiver list, the receiver's
// name and the tiles go to its SearchView.
//
// Ownership: borrows the window manager, the dialog environment, the
// session and the view (all outlive it); owns its discovery workers, which
// stop by its abort token and are joined by End().
// THREADING: user-interface thread, except the discovery passes, which
// build their results on workers and hand them over whole (posted).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/receiver/receiver_row.h"
#include "app/session/worker_threads.h"
#include "platform/window/window_id.h"
#include "vrxclientsdk/VRPClient/DevAnnounce.h"

class Logger;

namespace platform {
class WindowManager;
}
namespace ui {
class CQKCommonDlg;
struct DialogEnvironment;
}  // namespace ui

namespace pemuapp {

class CommandRunner;
class CQKVRXClientEx;
class ReceiverSession;

// What the search shows on the window.
class SearchView {
public:
    virtual ~SearchView() = default;
    // The rows of the receiver list changed (and the selection is none).
    virtual void FillReceiverList(const std::vector<ReceiverRow>& rows) = 0;
    // The title bar names the receiver logged in to.
    virtual void ShowReceiverName(const std::string& name) = 0;
    virtual void RefreshTiles(int argument) = 0;
    // The device-name box is open: the search page's pass waits.
    virtual bool IsDeviceNameEditVisible() = 0;
};

// The receivers a discovery pass lists, in discovery order: the records
// whose kind bytes (118, 119) are both 6, each with its row (name, dotted
// address). Every other record is logged ("DeviceDiscover():%d,%d") and
// skipped.
void ListReceivers(const std::vector<DevAnnounce>& found, Logger* log,
                   std::vector<DevAnnounce>* records, std::vector<ReceiverRow>* rows);

// What the receiver choice of the search page ended with: a receiver
// chosen (a row, also after an address was added by hand), the login to the
// receiver the client keeps (OK without a row), the tray (the page was
// closed), or nothing.
enum class CandidateOutcome { kChosen, kEmptyLogin, kMinimise, kNone };
CandidateOutcome ClassifyReceiverChoice(int result, int closeCode, int selectedRow,
                                        size_t receivers);

class ReceiverSearch {
public:
    // What a search (Look) ended with.
    enum class LookResult { kLoggedIn, kNotLoggedIn, kToTray, kNotRun };

    ReceiverSearch(platform::WindowManager& wm, ui::DialogEnvironment& env,
                   ReceiverSession& session, SearchView& view, int discoverySeconds);
    ~ReceiverSearch();
    ReceiverSearch(const ReceiverSearch&) = delete;
    ReceiverSearch& operator=(const ReceiverSearch&) = delete;

    // Once the window exists: `window` gets the passes' results and the
    // search's timers; `runner` (may be null) holds the command file's
    // clients; `log` may be null.
    void Begin(platform::WindowId window, const CommandRunner* runner, Logger* log);
    // Passes under way are told to stop, and the ones to come (true), or
    // may go on (false: an exit that was cancelled).
    void Abort(bool abort);
    // Stops and joins every pass.
    void End();

    // --- the search page --------------------------------------------------------
    // The search page, then the receiver choice and the login it leads to,
    // until a login finishes or the choice ends without one. Runs once at a
    // time (kNotRun while it runs, or when the program ends). Closing the
    // page ends the choice for the tray (kToTray) when `closeToTray`;
    // otherwise (no tray holds the icon) it minimises the page, which stays
    // open and searching until the window manager or a second start brings
    // it back.
    LookResult Look(bool closeToTray);
    // Look runs (its choice may be open).
    bool Looking() const { return m_looking; }
    // The receiver choice is open (a modal step: the window's refreshes wait).
    bool ChoiceOpen() const { return m_choice != nullptr; }
    // The search page's window while the receiver choice runs; null id
    // otherwise.
    platform::WindowId ChoiceWindow() const;
    // A login made elsewhere (the command file's, or a receiver's that
    // logged in to the sender server) ends the open receiver choice: the
    // window shows that receiver instead of looking for one.
    void EndChoiceAfterHandOff();
    // The receiver entry (type 30); true and EnteredReceiverText() set on OK.
    bool AskReceiverEntry();
    const std::string& EnteredReceiverText() const { return m_enteredReceiverText; }

    // --- the receivers found ------------------------------------------------------
    const std::vector<ReceiverRow>& Receivers() const { return m_receivers; }
    int SelectedIndex() const { return m_selected; }
    // A receiver the user added by address joins the receiver list at once
    // (the window's list is refilled), listed under its address until a
    // name is given; a row with the same address only takes a given name.
    void AddListedReceiver(const ReceiverRow& row);
    void ClearLists();

    // --- discovery ------------------------------------------------------------------
    // One discovery pass through the session's client (worker thread): the
    // number of listed receivers, -1 none (or no client), 0 another pass
    // runs, -2 the search is closing. The lists are handed to the UI thread.
    // With `firstOnly` the pass ends at the first answer.
    int DeviceDiscover(bool firstOnly = false);
    // A pass for a dialog, on a worker while the window's messages run: the
    // records found (as the dialog's discovery asks), the lists kept. The
    // search page's pass ends at the first answer unless the page passes
    // receivers over.
    int RunDeviceDiscover(std::vector<DevAnnounce>& result);
    // Starts background discovery A (search page) or B (list page).
    void StartDiscoveryThread(bool listPage);
    // A pass's posted result (commands 10393 and 10384): hidden windows and
    // the wrong page mode discard it; the selection is reset.
    void TakeDiscoveryResult(bool listPage);
    // The receiver-list page is open: the list-page search runs instead of
    // the search page's.
    void SetListPage(bool open) { m_listPage = open; }
    bool ListPage() const { return m_listPage; }
    // A timer of the search's (the periodic passes); false when `id` is not
    // one.
    bool OnTimer(uint32_t id);

private:
    struct DiscoveryResult {
        std::vector<ReceiverRow> rows;
        std::vector<DevAnnounce> records;
    };
    DiscoveryResult Discover(CQKVRXClientEx& client, bool firstOnly);
    // The candidate loop: the receiver choice, then the login to the chosen
    // receiver, asked again after a failed login; true when one finished.
    bool TryListedReceivers();
    // The receiver choice; true when a receiver was chosen (candidate 0).
    bool PrepareCandidates();
    // The client of this run that is already logged in to the receiver at
    // `address` (network order): the main one, or one of the command
    // file's; null when none is.
    CQKVRXClientEx* LoggedInTo(uint32_t address);
    // A client of the command file's that is logged in (the first); null
    // when none is.
    CQKVRXClientEx* HandedOffClient();

    platform::WindowManager& m_wm;
    ui::DialogEnvironment& m_env;
    ReceiverSession& m_session;
    SearchView& m_view;
    const int m_discoverySeconds;
    platform::WindowId m_window;
    const CommandRunner* m_runner = nullptr;
    Logger* m_log = nullptr;

    // The receivers found: filled on the UI thread from the passes' results.
    std::vector<DevAnnounce> m_records;
    std::vector<ReceiverRow> m_receivers;
    int m_selected = -1;
    std::mutex m_resultLock;  // guards the pending results
    std::unique_ptr<DiscoveryResult> m_pendingA, m_pendingB;

    // The passes.
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_passRunning{false};
    std::atomic<bool> m_threadA{false}, m_threadB{false};
    // A background pass ended, or the searches are aborted: a foreground
    // pass that waits for the ports wakes.
    std::mutex m_searchEndLock;
    std::condition_variable m_searchEnded;
    WorkerThreads m_workers;
    bool m_listPage = false;

    // The candidate loop.
    bool m_looking = false;
    bool m_closeToTray = true;  // closing the page ends the choice for the tray
    bool m_toTray = false;      // the choice went to the tray
    std::vector<DevAnnounce> m_candidates;
    size_t m_candidateIndex = 0;
    bool m_listOnly = false;
    std::string m_chosenIp;                 // the chosen row's dotted address
    std::vector<std::string> m_passedOver;  // declined or failed in this search
    // A login made elsewhere ended the code prompt: the search takes it over.
    bool m_handedOff = false;
    // The receiver choice while it runs modally (null otherwise).
    ui::CQKCommonDlg* m_choice = nullptr;
    std::string m_enteredReceiverText;
};

}  // namespace pemuapp
