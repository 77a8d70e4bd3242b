/*
 * Scans for access points on a worker thread while the user-interface loop keeps pumping, then
 * copies the result into the dialog and rebuilds its list. Run hands a listing job to RunJob.
 * RunJob starts the worker and waits in RunUntil until the worker's done flag or the caller's
 * cancel check ends the wait. Only on kDone does Run fill AllAccessPoints and call
 * RefillAccessPointList, which filters them through Listed into ShownAccessPoints and mirrors each
 * kept entry as a list row.
 */
#include "ui/dialogs/access_point_scan.h"

#include "platform/controls/list_control.h"
#include "platform/thread.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/common_element_builder.h"
#include "ui/dialogs/cqk_common_dlg.h"

namespace ui {
namespace {

// An empty SSID and the never-listed name are rejected first, so they stay hidden even with the
// filter off. With the filter on, the first matching prefix admits the SSID: prefixes {"Lab"} keep
// "Lab-2" but drop "Home".
bool Listed(const CQKCommonDlg& dialog, const std::string& ssid, bool filtered) {
    if (ssid.empty() || ssid == dialog.NeverListedName()) {
        return false;
    }
    if (!filtered) {
        return true;
    }
    for (const std::string& prefix : dialog.ApFilterPrefixes()) {
        if (ssid.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int RefillAccessPointList(CQKCommonDlg& dialog, platform::ListControl* list, bool filtered) {
    std::vector<AccessPointInfo>& shown = dialog.ShownAccessPoints();
    // Both shown and the rows are emptied before the loop, so afterwards row i matches shown[i].
    shown.clear();
    if (list) {
        list->DeleteAllRows();
    }
    // The filter's prefixes are never empty (SetApFilter drops them), so an
    // empty filter text can never let every SSID through.
    for (const AccessPointInfo& ap : dialog.AllAccessPoints()) {
        if (!Listed(dialog, ap.ssid, filtered)) {
            continue;
        }
        shown.push_back(ap);
        if (list) {
            // Appending at RowCount keeps rows in the same order as shown.
            list->InsertRow(list->RowCount(), ap.ssid,
                            AccessPointImageIndex(ap.signal, ap.authentication));
        }
    }
    return static_cast<int>(shown.size());
}

AccessPointScan::~AccessPointScan() {
    m_stop.request_stop();
    Join();
}

void AccessPointScan::Join() {
    platform::JoinThread(m_worker);
}

AccessPointScan::Wait AccessPointScan::RunJob(std::function<void(std::stop_token)> job,
                                              platform::WindowId wakeWindow,
                                              std::function<bool()> cancelled) {
    platform::WindowManager* wm = platform::WindowManager::Current();
    // Checked first, so a second click pumped during a wait returns without touching the running
    // worker.
    if (m_busy) {
        return Wait::kBusy;
    }
    if (!wm || !wm->IsAlive(wakeWindow)) {
        return Wait::kNoLoop;
    }
    // A null cancelled check never ends the wait.
    auto over = [&] { return cancelled && cancelled(); };
    if (over()) {
        return Wait::kCancelled;
    }
    m_busy = true;
    Join();  // a worker left from an earlier job has finished by now
    m_stop = std::stop_source();
    // The flag is shared so the worker can still set it after RunJob has returned on a quit or
    // cancel. The release store and acquire load make the job's writes visible once the loop sees
    // true.
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_worker = platform::StartThread(
        "ap-scan", [job = std::move(job), stop = m_stop.get_token(), done, wakeWindow] {
            job(stop);
            done->store(true, std::memory_order_release);
            if (platform::WindowManager* manager = platform::WindowManager::Current()) {
                // The posted message wakes RunUntil so that it checks the done flag again.
                manager->Post(wakeWindow, platform::Message::User(kScanDoneMessage));
            }
        });
    if (!m_worker) {
        m_busy = false;
        return Wait::kNoWorker;
    }
    wm->SetOverrideCursor(platform::CursorShape::kWait);
    const bool finished =
        wm->RunUntil([&] { return done->load(std::memory_order_acquire) || over(); });
    wm->SetOverrideCursor(std::nullopt);
    // over is asked again after the loop because the page can end while the job finishes; its
    // result is then dropped.
    if (!finished || over()) {
        // A quit, or the waiting page has ended: the job stops now, nothing
        // follows from it, and the loops unwind; the worker is joined when
        // this object goes.
        m_stop.request_stop();
        return finished ? Wait::kCancelled : Wait::kQuit;
    }
    // The job has finished here, so this join only waits for the thread's exit after its post.
    Join();
    m_busy = false;
    return Wait::kDone;
}

bool AccessPointScan::Run(CQKCommonDlg& dialog, platform::WifiProvider* provider,
                          platform::ListControl* list, platform::WindowId wakeWindow) {
    if (!provider) {
        return false;
    }
    auto points = std::make_shared<std::vector<platform::WifiAccessPoint>>();
    auto listing = [provider, points](std::stop_token stop) {
        // points is shared, so the worker keeps it alive if Run returns first.
        provider->ListAccessPoints(*points, std::move(stop));
    };
    const Wait wait = RunJob(listing, wakeWindow, [&dialog] { return dialog.Ended(); });
    if (wait != Wait::kDone) {
        return false;
    }
    std::vector<AccessPointInfo>& all = dialog.AllAccessPoints();
    // Only reached on kDone, so a failed or cancelled scan leaves the earlier access points in
    // place.
    all.clear();
    for (const platform::WifiAccessPoint& p : *points) {
        all.push_back(AccessPointInfo{p.ssid, p.bssid, p.signal, p.authentication});
    }
    RefillAccessPointList(dialog, list, dialog.ApFilterOn());
    return true;
}

}  // namespace ui
