// A sound server of our own for tests: a PulseAudio daemon with one null
// sink ("pemu_test", the default output), reachable only through its socket
// in a private folder. Tests point the client library at it with
// PULSE_SERVER=Address().
#pragma once

#include <memory>
#include <string>

#include "platform/child_process.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class PrivatePulseServer {
public:
    // The daemon the tests start; a test skips where it is not installed.
    static constexpr const char* kServerPath = "/usr/bin/pulseaudio";
    // The server's only (and default) output.
    static constexpr const char* kSinkName = "pemu_test";

    static bool Installed();

    // Starts the daemon and waits up to 10 s for its socket.
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    bool Running();
    // Ends the daemon (as when the user's sound server goes away).
    void Stop();
    // "unix:<socket>", for PULSE_SERVER or a client library's server argument.
    std::string Address() const { return "unix:" + m_socket; }
    // The daemon's own log (for a failing test's message).
    std::string Log() const;

private:
    TempDir m_dir;
    std::string m_socket;
    std::unique_ptr<platform::ChildProcess> m_server;
};

}  // namespace testsupport
