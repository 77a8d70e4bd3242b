// ExitSignals: SIGINT, SIGTERM and SIGHUP ask the program to end in order
// (its own exit, which puts back what it changed on the PC and leaves the
// receiver) instead of ending it where it stands.
//
// The signals reach the object's thread alone: they are blocked in the
// installing thread and so in every thread it starts later (children that
// ChildProcess starts block none), and no other thread's calls are
// interrupted by them. The handler only writes the signal's number into a
// pipe; the thread reads it and hands the request on through the callback,
// which queues the exit for the user-interface thread. From the first
// signal on the exit is bounded: a process still alive `boundMs` later is
// ended as that signal ends a program that does not catch it, after a line
// on standard error. A second signal ends it so at once, from the handler.
//
// A signal ignored when the handlers are installed (`nohup` ignores SIGHUP)
// stays ignored. Not the exit itself, and no other signal (SIGPIPE, ...). One
// object per process at a time: the handlers are the process's.
// THREADING: construct and destroy on one thread; the callback runs on the
// object's thread.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/unique_fd.h"

namespace platform {

// The signals that ask for the program's exit.
inline constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};

class ExitSignals {
public:
    // Called once, with the first signal's number.
    using Callback = std::function<void(int signo)>;

    // Installs the handlers and starts the thread. nullptr when the
    // handlers cannot be had (another object holds them, or the system
    // refuses); why goes to *error when error is not null.
    static std::unique_ptr<ExitSignals> Install(Callback onSignal, uint32_t boundMs,
                                                std::string* error = nullptr);
    // Puts the former handlers back and ends the thread (and with it the
    // bound: the process is ending by itself).
    ~ExitSignals();
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

private:
    ExitSignals(Callback onSignal, uint32_t boundMs, UniqueFd signalRead, UniqueFd stopRead,
                UniqueFd stopWrite);
    void Run();
    // Waits up to the bound for the stop; true when it came.
    bool WaitForStop();

    Callback m_onSignal;
    const uint32_t m_boundMs;
    UniqueFd m_signalRead, m_signalWrite;  // the handler writes to the second
    UniqueFd m_stopRead, m_stopWrite;      // the destructor's word to the thread
    sigset_t m_formerMask;                 // the installing thread's, before
    std::unique_ptr<std::thread> m_thread;
};

}  // namespace platform
