/*
 * Owns a threaded main loop and one context on it. Connect builds both, starts the loop's thread
 * and, under the lock, waits until OnState reports the context ready or failed. OnState also marks
 * the connection as failed, which ends the waits in Wait and in the callers' own loops. Wait
 * blocks on one operation until it ends or the connection dies, and cancels it in the second case.
 * Teardown runs in the reverse order of setup.
 */
#include "vrxclientsdk/VRXClient/audio/sonavel/PulseConnection.h"

#include <pulse/error.h>

namespace sonavel {

std::unique_ptr<PulseConnection> PulseConnection::Connect(const char* clientName,
                                                          std::string* why) {
    // Each early return destroys c, and the destructor frees only the members set so far.
    std::unique_ptr<PulseConnection> c(new PulseConnection());
    c->m_loop = pa_threaded_mainloop_new();
    if (!c->m_loop) {
        *why = "the sound library has no event loop";
        return nullptr;
    }
    c->m_context = pa_context_new(pa_threaded_mainloop_get_api(c->m_loop), clientName);
    if (!c->m_context) {
        *why = "the sound library has no context";
        return nullptr;
    }
    pa_context_set_state_callback(c->m_context, &PulseConnection::OnState, c.get());
    if (pa_context_connect(c->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *why = c->LastError();
        return nullptr;
    }
    if (pa_threaded_mainloop_start(c->m_loop) < 0) {
        *why = "the sound library's thread did not start";
        return nullptr;
    }
    c->m_started = true;
    // m_started is set before locking, so if the wait below fails the destructor locks,
    // disconnects and stops the thread.
    Lock lock(*c);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(c->m_context);
        if (state == PA_CONTEXT_READY) {
            return c;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            *why = c->LastError();
            return nullptr;
        }
        pa_threaded_mainloop_wait(c->m_loop);
    }
}

// While the event thread runs, disconnecting happens under the lock with the state callback
// cleared, so OnState cannot reach a dying object. The thread is stopped before the context and
// loop are freed.
PulseConnection::~PulseConnection() {
    if (m_context) {
        if (m_started) {
            Lock lock(*this);
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
        } else {
            pa_context_disconnect(m_context);
        }
    }
    if (m_started) {
        pa_threaded_mainloop_stop(m_loop);
    }
    if (m_context) {
        pa_context_unref(m_context);
    }
    if (m_loop) {
        pa_threaded_mainloop_free(m_loop);
    }
}

void PulseConnection::OnState(pa_context* context, void* self) {
    auto* c = static_cast<PulseConnection*>(self);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        c->m_failed = true;
    }
    c->Signal();
}

bool PulseConnection::Wait(pa_operation* op) {
    if (!op) {
        return false;
    }
    // Alive is checked on every round because OnState signals on failure, so a lost connection
    // ends the wait even while the operation is still running.
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && Alive()) {
        pa_threaded_mainloop_wait(m_loop);
    }
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    if (!done) {
        // A cancelled operation no longer calls its callback, so the caller's stack Reply is not
        // written after Wait returns.
        pa_operation_cancel(op);
    }
    pa_operation_unref(op);
    return done;
}

std::string PulseConnection::LastError() const {
    return m_context ? pa_strerror(pa_context_errno(m_context)) : "no context";
}

}  // namespace sonavel
