#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/exit_signals.h"
#include "platform/syserror.h"
#include "platform/thread.h"

namespace platform {
namespace {

constexpr size_t kSignalCount = std::size(kExitSignals);

// What the handler reads: the pipe's write end while an object is installed
// (-1: none) and the first signal taken (0: none yet). Lock-free atomics are
// safe in a handler; a lock is not.
std::atomic<int> g_signalWrite{-1};
std::atomic<int> g_firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction g_former[kSignalCount];
bool g_handled[kSignalCount];  // ours: the former action is put back at the end
// The line a second signal writes, made at installation (a handler cannot
// format text).
char g_secondNote[160];

// Ends the process as `signo` ends a program that does not catch it: the
// default action, taken at once. Only async-signal-safe calls, since the
// handler uses it too.
[[noreturn]] void EndBySignal(int signo) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signo, &fallback, nullptr);
    // Inside the handler the signal is blocked: unblocked (for the calling
    // thread, on Linux), the raised one is taken before raise returns.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signo);
    ::_exit(128 + signo);  // not reached: every exit signal's default ends the process
}

void OnExitSignal(int signo) {
    const int saved = errno;
    int none = 0;
    if (!g_firstSignal.compare_exchange_strong(none, signo)) {
        // A second signal while the exit runs: the user will not wait.
        [[maybe_unused]] ssize_t n =
            ::write(STDERR_FILENO, g_secondNote, std::strlen(g_secondNote));
        EndBySignal(signo);
    }
    const int fd = g_signalWrite.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signo);
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

sigset_t ExitSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : kExitSignals) {
        sigaddset(&set, signo);
    }
    return set;
}

void RestoreFormer() {
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (std::exchange(g_handled[i], false)) {
            ::sigaction(kExitSignals[i], &g_former[i], nullptr);
        }
    }
}

}  // namespace

std::unique_ptr<ExitSignals> ExitSignals::Install(Callback onSignal, uint32_t boundMs,
                                                  std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) {
            *error = why;
        }
        return nullptr;
    };
    int signalPipe[2];
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return fail("no pipe for the signals: " + SystemErrorText(errno));
    }
    UniqueFd signalRead(signalPipe[0]), signalWrite(signalPipe[1]);
    int stopPipe[2];
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return fail("no pipe for the signals' thread: " + SystemErrorText(errno));
    }
    UniqueFd stopRead(stopPipe[0]), stopWrite(stopPipe[1]);
    int expected = -1;
    if (!g_signalWrite.compare_exchange_strong(expected, signalWrite.get())) {
        return fail("the exit signals are handled already");
    }
    std::unique_ptr<ExitSignals> self(new ExitSignals(std::move(onSignal), boundMs,
                                                      std::move(signalRead), std::move(stopRead),
                                                      std::move(stopWrite)));
    self->m_signalWrite = std::move(signalWrite);
    std::snprintf(g_secondNote, sizeof g_secondNote,
                  "%s: a second signal while the exit runs: ending at once\n",
                  program_invocation_short_name);
    g_firstSignal = 0;
    // The signals reach the object's thread alone: a call under way on any
    // other thread is never interrupted by them. Threads started from here
    // on inherit the block; the object's thread lifts it for itself.
    const sigset_t exitSet = ExitSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &exitSet, &self->m_formerMask);
    self->m_thread = StartThread("exit-signals", [s = self.get()] { s->Run(); });
    if (!self->m_thread) {
        g_signalWrite = -1;
        return fail("no thread for the exit signals");
    }
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignalCount; ++i) {
        // A signal ignored at start stays so: `nohup` asks that the end of
        // the terminal's session not end the program.
        if (::sigaction(kExitSignals[i], nullptr, &g_former[i]) == 0 &&
            (g_former[i].sa_flags & SA_SIGINFO) == 0 && g_former[i].sa_handler == SIG_IGN) {
            continue;
        }
        if (::sigaction(kExitSignals[i], &action, &g_former[i]) != 0) {
            const int code = errno;
            // The object puts back what was set and ends its thread as it goes.
            return fail("cannot handle signal " + std::to_string(kExitSignals[i]) + ": " +
                        SystemErrorText(code));
        }
        g_handled[i] = true;
    }
    return self;
}

ExitSignals::ExitSignals(Callback onSignal, uint32_t boundMs, UniqueFd signalRead,
                         UniqueFd stopRead, UniqueFd stopWrite)
    : m_onSignal(std::move(onSignal)),
      m_boundMs(boundMs),
      m_signalRead(std::move(signalRead)),
      m_stopRead(std::move(stopRead)),
      m_stopWrite(std::move(stopWrite)) {}

ExitSignals::~ExitSignals() {
    // The former handlers first: a signal from now on finds them.
    RestoreFormer();
    g_signalWrite = -1;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(m_stopWrite.get(), &byte, 1);
    JoinThread(m_thread);
    g_firstSignal = 0;
    // The installing thread takes the signals again as it did before.
    sigset_t unblock;
    sigemptyset(&unblock);
    for (int signo : kExitSignals) {
        if (sigismember(&m_formerMask, signo) == 0) {
            sigaddset(&unblock, signo);
        }
    }
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

void ExitSignals::Run() {
    const sigset_t exitSet = ExitSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &exitSet, nullptr);
    unsigned char signo = 0;
    while (signo == 0) {
        pollfd fds[2] = {{m_signalRead.get(), POLLIN, 0}, {m_stopRead.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            std::fprintf(stderr, "%s: the exit signals are not watched: %s\n",
                         program_invocation_short_name, SystemErrorText(errno).c_str());
            return;
        }
        if (fds[1].revents != 0) {
            return;  // the object goes
        }
        if (fds[0].revents != 0 && ::read(m_signalRead.get(), &signo, 1) != 1) {
            signo = 0;
        }
    }
    m_onSignal(signo);
    if (WaitForStop()) {
        return;
    }
    std::fprintf(stderr, "%s: the exit did not end within %u ms of signal %d; ending now\n",
                 program_invocation_short_name, m_boundMs, signo);
    EndBySignal(signo);
}

bool ExitSignals::WaitForStop() {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(m_boundMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd stop{m_stopRead.get(), POLLIN, 0};
        const int ready = ::poll(&stop, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;  // cannot wait: the bound is kept by ending now
        }
    }
}

}  // namespace platform
