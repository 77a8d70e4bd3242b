#include "platform/child_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// Wakes the poll below once the caller's stop is requested: the request
// (on any thread) writes to an eventfd that the poll watches with the pipe.
class StopWake {
public:
    explicit StopWake(std::stop_token stop) {
        if (!stop.stop_possible()) {
            return;
        }
        m_fd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (m_fd.valid()) {
            m_callback.emplace(std::move(stop), Signal{m_fd.get()});
        }
    }
    // -1 when no stop can come (or no eventfd could be had).
    int Fd() const { return m_fd.get(); }

private:
    struct Signal {
        int fd;
        void operator()() const {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
        }
    };
    UniqueFd m_fd;
    // Declared after the descriptor: it goes first, and its destructor waits
    // for a request running on another thread.
    std::optional<std::stop_callback<Signal>> m_callback;
};

}  // namespace

ChildOutput RunForOutput(const std::string& path, const std::vector<std::string>& args,
                         uint32_t timeoutMs, size_t maxBytes, std::stop_token stop) {
    ChildOutput result;
    if (stop.stop_requested()) {
        result.stopped = true;
        return result;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return result;
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    const StopWake wake(stop);
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(path, args, nullptr, writeEnd.get());
    writeEnd.reset();
    if (!child) {
        return result;
    }
    result.started = true;
    const uint64_t end = NowMs() + timeoutMs;
    char buffer[4096];
    for (;;) {
        const uint64_t now = NowMs();
        if (now >= end) {
            result.timedOut = true;
            break;
        }
        pollfd p[2] = {{readEnd.get(), POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
        const int ready = ::poll(p, wake.Fd() >= 0 ? 2 : 1, static_cast<int>(end - now));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            result.timedOut = ready == 0;
            break;
        }
        if (p[1].revents != 0) {
            result.stopped = true;
            break;
        }
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // end of output
        }
        const size_t room = maxBytes - result.output.size();
        if (static_cast<size_t>(n) > room) {
            result.output.append(buffer, room);
            result.truncated = true;
            break;
        }
        result.output.append(buffer, static_cast<size_t>(n));
    }
    readEnd.reset();
    int status = 0;
    if (result.timedOut || result.truncated || result.stopped) {
        status = child->Terminate(500);
    } else {
        // Output ended: the child is ending; wait within what is left.
        while (!child->HasExited(&status)) {
            if (stop.stop_requested()) {
                result.stopped = true;
                status = child->Terminate(500);
                break;
            }
            if (NowMs() >= end) {
                result.timedOut = true;
                status = child->Terminate(500);
                break;
            }
            SleepMs(5);
        }
    }
    if (!result.timedOut && !result.stopped && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace platform
