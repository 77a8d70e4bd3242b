// The access-point pages' list: one scan of the visible access points on a
// worker thread while the user-interface loop keeps running, and the refill
// of list 1009 from its result. The chooser's listing and its probe of the
// chosen access point run on the same worker (RunJob).
//
// The worker fills a result of its own and says "done" by a flag and a
// posted message that wakes the loop; the user-interface thread copies the
// result into the dialog only after the wait, while the wait cursor shows
// that the work runs. A quit during the scan ends the wait (and every loop
// around it) without a refill, and so does the end of the page that waits
// (its Cancel, Escape or close): the job is asked to stop through its stop
// token, nothing follows from its result, and the worker is joined when the
// scan object goes, never killed.
// THREADING: Run, RunJob, Busy and the destructor on the user-interface
// thread; the job on the worker.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/wifi_provider.h"
#include "platform/window/window_id.h"

namespace platform {
class ListControl;
}

namespace ui {

class CQKCommonDlg;

// The message code the worker posts to wake the dialog's loop.
inline constexpr uint32_t kScanDoneMessage = 0x5CA1;

// Rebuilds `list` (may be null) and the dialog's shown access points from
// all access points: never an empty SSID nor the never-listed name, and
// with `filtered` only those beginning with one of the filter's prefixes.
// Returns the number shown.
int RefillAccessPointList(CQKCommonDlg& dialog, platform::ListControl* list, bool filtered);

class AccessPointScan {
public:
    AccessPointScan() = default;
    // Asks a job still running (after a quit or a cancel ended the wait) to
    // stop, and joins its worker.
    ~AccessPointScan();
    AccessPointScan(const AccessPointScan&) = delete;
    AccessPointScan& operator=(const AccessPointScan&) = delete;

    // Lists the access points through `provider` on a worker while the loop
    // runs (messages of `wakeWindow` included), then stores them in the
    // dialog and refills `list` (filtered when the dialog has a filter).
    // False, with nothing changed, when a scan is running already (a pumped
    // second click), when there is no provider or worker, or when a quit or
    // the dialog's end ended the wait.
    bool Run(CQKCommonDlg& dialog, platform::WifiProvider* provider, platform::ListControl* list,
             platform::WindowId wakeWindow);
    bool Busy() const { return m_busy; }

    enum class Wait {
        kDone,       // the job has run
        kQuit,       // a quit ended the wait; the job was asked to stop
        kCancelled,  // `cancelled` ended the wait; the job was asked to stop
        kBusy,       // a job was running already: this one did not start
        kNoLoop,     // no window manager, or `wakeWindow` is gone
        kNoWorker,   // no thread could be started: the job did not run
    };
    // Runs `job` on the worker while the loop runs (messages of
    // `wakeWindow` included) and waits for it, with the wait cursor shown,
    // until it has run, a quit, or `cancelled` (asked after every message:
    // the page that waits has ended) says the wait is over; then the job's
    // stop token is requested at once. The job must keep what it writes in
    // state it owns: after kQuit and kCancelled nobody reads it.
    Wait RunJob(std::function<void(std::stop_token)> job, platform::WindowId wakeWindow,
                std::function<bool()> cancelled);

private:
    void Join();

    bool m_busy = false;
    std::stop_source m_stop;
    std::unique_ptr<std::thread> m_worker;
};

}  // namespace ui
