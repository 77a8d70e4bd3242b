#include "ui/dialogs/self_check_workers.h"

#include <utility>

#include "platform/thread.h"

namespace ui {

SelfCheckWorkers::~SelfCheckWorkers() {
    JoinAll();
}

void SelfCheckWorkers::JoinAll() {
    for (Run& run : m_runs) {
        platform::JoinThread(run.thread);
    }
    m_runs.clear();
}

void SelfCheckWorkers::Start(std::function<int()> check, std::function<void(int)> done) {
    JoinFinished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto thread = platform::StartThread("self-check", [check, done, finished] {
        const int result = check ? check() : -1;
        if (done) {
            done(result);
        }
        finished->store(true);
    });
    if (!thread) {
        if (done) {
            done(-1);
        }
        return;
    }
    m_runs.push_back(Run{std::move(thread), std::move(finished)});
}

void SelfCheckWorkers::JoinFinished() {
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        if (it->finished->load()) {
            platform::JoinThread(it->thread);
            it = m_runs.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace ui
