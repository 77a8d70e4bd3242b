#include "app/session/worker_threads.h"

#include "platform/thread.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {

bool WorkerThreads::Start(std::string_view name, std::function<void()> body) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            platform::JoinThread(it->thread);
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto thread = platform::StartThread(name, [body = std::move(body), done] {
        body();
        *done = true;
    });
    if (!thread) {
        QK_LOG(m_log, LOG_ERROR, "no thread for the %.*s worker", static_cast<int>(name.size()),
               name.data());
        return false;
    }
    m_workers.push_back({std::move(thread), done});
    return true;
}

void WorkerThreads::JoinAll() {
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        workers.swap(m_workers);
    }
    for (Worker& w : workers) {
        platform::JoinThread(w.thread);
    }
}

}  // namespace pemuapp
