// One connection to the sound server through the PulseAudio client library
// (PipeWire's Pulse service answers it too), with its own event thread.
//
// The library's objects may only be used with the loop's lock held: callers
// take a Lock, start an operation and Wait for it; the operation's callback
// (run on the event thread) calls Signal.
//
// THREADING: any thread, with a Lock held; the callbacks run on the event
// thread, which holds the lock while it runs them.
#pragma once

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <memory>
#include <string>

namespace sonavel {

class PulseConnection {
public:
    // Connects to the user's sound server (never starts one); nullptr when
    // there is none or it refuses (the reason goes to *why).
    static std::unique_ptr<PulseConnection> Connect(const char* clientName, std::string* why);
    // Disconnects and ends the event thread.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock {
    public:
        explicit Lock(PulseConnection& c) : m_loop(c.m_loop) { pa_threaded_mainloop_lock(m_loop); }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    pa_context* Context() const { return m_context; }
    // With the lock held: waits until `op` ends; true when it completed.
    // A null operation (the library refused to start it) is false at once.
    bool Wait(pa_operation* op);
    // With the lock held: waits for the next Signal (a state change).
    void WaitForEvent() { pa_threaded_mainloop_wait(m_loop); }
    // From a callback: wakes the Wait in progress.
    void Signal() { pa_threaded_mainloop_signal(m_loop, 0); }
    // False once the server went away or closed the connection.
    bool Alive() const { return !m_failed.load(); }
    // The library's text for its last error (lock held).
    std::string LastError() const;

private:
    PulseConnection() = default;
    static void OnState(pa_context* context, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_started = false;
    std::atomic<bool> m_failed{false};
};

}  // namespace sonavel
