// WorkerThreads: the short-lived named workers of one owner (the receiver
// session's reconnect, the receiver search's discovery passes). Each worker
// runs its body once; finished ones are joined when the next one starts,
// and JoinAll waits for the rest. A worker stops by its owner's own token
// (an abort flag it checks); nothing here interrupts it.
//
// THREADING: Start and JoinAll from any thread but never from a worker of
// the same object; the owner joins before the objects its workers use go.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

class Logger;

namespace pemuapp {

class WorkerThreads {
public:
    // `log` (borrowed, may be null) hears of a worker that could not start.
    explicit WorkerThreads(Logger* log = nullptr) : m_log(log) {}
    ~WorkerThreads() { JoinAll(); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void SetLogger(Logger* log) { m_log = log; }
    // Starts `body` on a worker named `name`. False (logged) when no thread
    // could be started: `body` then never runs.
    bool Start(std::string_view name, std::function<void()> body);
    // Waits for every worker started so far.
    void JoinAll();

private:
    struct Worker {
        std::unique_ptr<std::thread> thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    Logger* m_log;
    std::mutex m_lock;  // guards m_workers
    std::vector<Worker> m_workers;
};

}  // namespace pemuapp
