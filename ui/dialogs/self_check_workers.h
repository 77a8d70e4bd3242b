// SelfCheckWorkers: the threads of the network self-check, owned by the page
// code that outlives every dialog window.
//
// A window starts a check and returns to its messages at once; the check's
// result reaches it through `done` (on the worker: post it, touch no window).
// A window that ends while its check runs neither waits for it nor hears of
// it (a post to a dead window is dropped). Finished workers are joined at the
// next start; the owner's end joins the rest.
//
// THREADING: Start and the destructor on the user-interface thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ui {

class SelfCheckWorkers {
public:
    SelfCheckWorkers() = default;
    ~SelfCheckWorkers();
    SelfCheckWorkers(const SelfCheckWorkers&) = delete;
    SelfCheckWorkers& operator=(const SelfCheckWorkers&) = delete;

    // Runs `check` on a worker of its own, then `done` with its result
    // (-1 without running `check` when no thread could be started).
    void Start(std::function<int()> check, std::function<void(int)> done);
    // Waits for every worker (the destructor's wait, for owners that must
    // end them before what `done` reaches).
    void JoinAll();

private:
    struct Run {
        std::unique_ptr<std::thread> thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void JoinFinished();

    std::vector<Run> m_runs;
};

}  // namespace ui
