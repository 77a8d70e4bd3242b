// The receiver search's discovery: the passes, the two background workers
// and the lists they fill.
#include <algorithm>
#include <chrono>

#include "app/client/main_commands.h"
#include "app/client/vrx_client_ex.h"
#include "app/receiver/address_text.h"
#include "app/search/receiver_search.h"
#include "app/session/main_timers.h"
#include "app/session/receiver_session.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/window/window_manager.h"
#include "vrxclientsdk/VRPClient/DeviceDiscovery.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

// These bound the range of ports handed to every pass.
constexpr uint16_t kFirstDiscoveryPort = 1047;
constexpr uint16_t kLastDiscoveryPort = 1049;

}  // namespace

// Appends to records and rows in step, so rows[i] describes records[i]; nothing is cleared first.
// Records that are not listable are only logged with their two kinds.
void ListReceivers(const std::vector<DevAnnounce>& found, Logger* log,
                   std::vector<DevAnnounce>* records, std::vector<ReceiverRow>* rows) {
    for (const DevAnnounce& record : found) {
        if (!record.IsListable()) {
            QK_LOG(log, LOG_DEBUG, "DeviceDiscover():%d,%d", static_cast<int8_t>(record.GetKind1()),
                   static_cast<int8_t>(record.GetKind2()));
            continue;
        }
        records->push_back(record);
        rows->push_back({record.GetName(), DottedAddress(record.GetIPv4())});
    }
}

ReceiverSearch::ReceiverSearch(platform::WindowManager& wm, ui::DialogEnvironment& env,
                               ReceiverSession& session, SearchView& view, int discoverySeconds)
    : m_wm(wm),
      m_env(env),
      m_session(session),
      m_view(view),
      m_discoverySeconds(discoverySeconds) {}

ReceiverSearch::~ReceiverSearch() {
    End();
}

void ReceiverSearch::Begin(platform::WindowId window, const CommandRunner* runner, Logger* log) {
    m_window = window;
    m_runner = runner;
    m_log = log;
    m_workers.SetLogger(log);
}

// Abort(false) only clears the flag. Abort(true) sets it under the same lock the waiters use, so a
// waiter cannot miss the wake-up.
void ReceiverSearch::Abort(bool abort) {
    if (!abort) {
        m_abort = false;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_searchEndLock);
        m_abort = true;
    }
    m_searchEnded.notify_all();
    DeviceDiscovery::WakeAll();  // a pass asleep between its bursts ends now
}

// Called by the destructor: abort, then join every worker, so no pass outlives this object.
void ReceiverSearch::End() {
    Abort(true);
    m_workers.JoinAll();
}

void ReceiverSearch::ClearLists() {
    m_receivers.clear();
    m_records.clear();
}

bool ReceiverSearch::OnTimer(uint32_t id) {
    switch (id) {
        case kTimerListPage:
            // While a choice is open, the timer keeps running and retries. Otherwise it is killed,
            // so it fires once.
            if (ChoiceOpen()) {
                return true;
            }
            m_wm.KillTimer(m_window, id);
            if (m_listPage) {
                StartDiscoveryThread(true);
            }
            return true;
        case kTimerSearch:
            // The search timer is not killed. It starts a pass on each tick while the name field
            // is hidden and the list page is closed.
            if (!m_view.IsDeviceNameEditVisible() && !m_listPage) {
                StartDiscoveryThread(false);
            }
            return true;
        default:
            return false;
    }
}

// One pass on a worker: the results are built here and handed over whole.
ReceiverSearch::DiscoveryResult ReceiverSearch::Discover(CQKVRXClientEx& client, bool firstOnly) {
    DiscoveryResult result;
    std::vector<DevAnnounce> found;
    // m_abort is passed by address so the pass can stop early when the search ends.
    client.DeviceDiscover(found, &m_abort, firstOnly, kFirstDiscoveryPort, kLastDiscoveryPort,
                          m_discoverySeconds);
    ListReceivers(found, m_log, &result.records, &result.rows);
    return result;
}

int ReceiverSearch::DeviceDiscover(bool firstOnly) {
    QK_LOG(m_log, LOG_DEBUG, "DeviceDiscover()");
    // A call that finds a pass already running returns 0 without searching.
    if (m_passRunning.exchange(true)) {
        return 0;
    }
    CQKVRXClientEx* client = m_session.Client();
    if (!client) {
        m_passRunning = false;
        return -1;
    }
    // One search at a time: the fixed discovery ports are bound by the
    // search that runs, so a background pass still under way is waited for
    // (it ends within its own time), never run beside.
    {
        std::unique_lock<std::mutex> lock(m_searchEndLock);
        // The wait lasts at most m_discoverySeconds + 3 seconds (8 for 5), and the pass runs even
        // if the wait times out.
        m_searchEnded.wait_for(lock, std::chrono::seconds(m_discoverySeconds + 3),
                               [this] { return !(m_threadA || m_threadB) || m_abort; });
    }
    DiscoveryResult result = Discover(*client, firstOnly);
    if (m_abort) {
        return -2;  // closing: the lists stay as they are
    }
    const int count = static_cast<int>(result.rows.size());
    if (result.records.empty()) {
        QK_LOG(m_log, LOG_DEBUG, "DeviceDiscover():vecDevAnnounce.size() == 0");
    }
    {
        std::lock_guard<std::mutex> guard(m_resultLock);
        m_pendingA = std::make_unique<DiscoveryResult>(std::move(result));
    }
    m_passRunning = false;
    // Returns the number of receivers, or -1 when none were found or there is no client.
    return count > 0 ? count : -1;
}

void ReceiverSearch::StartDiscoveryThread(bool listPage) {
    std::atomic<bool>& mine = listPage ? m_threadB : m_threadA;
    std::atomic<bool>& other = listPage ? m_threadA : m_threadB;
    // exchange claims this worker's flag. The recheck below releases the claim if the other worker
    // or a pass started in between.
    if (m_abort || other || m_passRunning || mine.exchange(true)) {
        return;
    }
    if (other || m_passRunning) {
        mine = false;  // one search at a time
        return;
    }
    // Each worker owns its own client and drops it as soon as discovery ends, before the result is
    // published.
    std::unique_ptr<CQKVRXClientEx> client = m_session.MakeClient();
    if (!client) {
        mine = false;
        return;
    }
    const platform::WindowId window = m_window;
    std::shared_ptr<CQKVRXClientEx> shared(std::move(client));
    auto pass = [this, listPage, window, c = std::move(shared)]() mutable {
        DiscoveryResult result = Discover(*c, false);
        c.reset();
        // An aborted pass drops its result and posts nothing. Its flag is still cleared under the
        // lock, and waiters are woken either way.
        if (!m_abort) {
            {
                std::lock_guard<std::mutex> resultGuard(m_resultLock);
                (listPage ? m_pendingB : m_pendingA) =
                    std::make_unique<DiscoveryResult>(std::move(result));
            }
            m_wm.PostCommand(window, listPage ? kCmdListPageFilled : kCmdListFilled);
        }
        {
            std::lock_guard<std::mutex> lock(m_searchEndLock);
            (listPage ? m_threadB : m_threadA) = false;
        }
        m_searchEnded.notify_all();
    };
    // If the worker cannot start, the claim is released and waiters are woken.
    if (!m_workers.Start("discovery", std::move(pass))) {
        {
            std::lock_guard<std::mutex> lock(m_searchEndLock);
            mine = false;
        }
        m_searchEnded.notify_all();
    }
}

// The UI thread takes what a pass found: hidden windows and the wrong page
// mode discard it; the selection is reset.
void ReceiverSearch::TakeDiscoveryResult(bool listPage) {
    std::unique_ptr<DiscoveryResult> result;
    {
        std::lock_guard<std::mutex> guard(m_resultLock);
        result = std::move(listPage ? m_pendingB : m_pendingA);
    }
    if (!result) {
        return;
    }
    // The pending slot has already been emptied, so a result for the wrong mode or a hidden window
    // is lost.
    if (listPage ? !m_listPage : (m_listPage || !m_wm.IsVisible(m_window))) {
        return;
    }
    m_records.swap(result->records);
    m_receivers.swap(result->rows);
    m_selected = -1;
    m_view.FillReceiverList(m_receivers);
    QK_LOG(m_log, LOG_DEBUG, "receiver list: %zu receivers", m_receivers.size());
    m_wm.Invalidate(m_window);
}

// Receivers are matched by address. A new row takes its address as its name when it has none, and
// an existing row's name is replaced only by a non-empty one.
void ReceiverSearch::AddListedReceiver(const ReceiverRow& row) {
    if (row.address.empty()) {
        return;
    }
    auto same = std::find_if(m_receivers.begin(), m_receivers.end(),
                             [&](const ReceiverRow& r) { return r.address == row.address; });
    if (same == m_receivers.end()) {
        m_receivers.push_back({row.name.empty() ? row.address : row.name, row.address});
    } else if (!row.name.empty()) {
        same->name = row.name;
    }
    m_selected = -1;
    m_view.FillReceiverList(m_receivers);
    QK_LOG(m_log, LOG_DEBUG, "receiver list: %s added, %zu receivers", row.address.c_str(),
           m_receivers.size());
    m_wm.Invalidate(m_window);
}

int ReceiverSearch::RunDeviceDiscover(std::vector<DevAnnounce>& result) {
    std::atomic<bool> done{false};
    std::atomic<int> rc{0};
    // The search page hands over the first receiver it finds: its pass ends
    // with the first answer, so that the login follows at once. While it
    // passes receivers over, it waits out the whole pass for the others.
    const bool firstOnly = ChoiceOpen() && m_passedOver.empty();
    // The worker captures locals by reference, which is sound because it is always joined before
    // they go out of scope.
    std::unique_ptr<std::thread> worker = platform::StartThread("discover", [&] {
        rc = DeviceDiscover(firstOnly);
        done = true;
    });
    if (!worker) {
        result.clear();
        return -1;
    }
    m_wm.SetOverrideCursor(platform::CursorShape::kWait);
    // The event loop keeps running under a wait cursor until the pass finishes or the search is
    // aborted.
    m_wm.RunUntil([&] { return done.load() || m_abort.load(); });
    platform::JoinThread(worker);
    m_wm.SetOverrideCursor(std::nullopt);
    std::unique_ptr<DiscoveryResult> found;
    {
        std::lock_guard<std::mutex> guard(m_resultLock);
        found = std::move(m_pendingA);
    }
    result.clear();
    if (found) {
        // The lists are copied, and the records are then moved out to the caller. rc keeps
        // DeviceDiscover's code.
        m_records = found->records;
        m_receivers = found->rows;
        result = std::move(found->records);
    }
    return rc;
}

}  // namespace pemuapp
