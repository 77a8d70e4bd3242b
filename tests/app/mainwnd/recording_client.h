// A main client for the main window's tests: its state is what the test
// sets, and it records the calls that start, stop and configure the stream.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/client/vrx_client_ex.h"

namespace pemuapp {

// A client whose state the test sets and whose calls it records.
class RecordingClient : public CQKVRXClientEx {
public:
    ~RecordingClient() override { Shutdown(); }
    int GetStatus() override { return status; }
    bool IsBusy() override { return busy; }
    int StartPlayImage(uint8_t mode) override {
        calls.push_back("start(" + std::to_string(mode) + ")");
        Noted(calls.back());
        status = kVrxProjecting;
        return 0;
    }
    int StopPlayImage() override {
        calls.push_back("stop");
        Noted(calls.back());
        status = kVrxIdle;
        return 0;
    }
    void SetMaxFPS(int fps) override {
        calls.push_back("fps(" + std::to_string(fps) + ")");
        CQKVRXClientEx::SetMaxFPS(fps);
    }
    int ConnectToDeviceThruIP(uint32_t ipv4, DevAnnounce* record, int) override {
        calls.push_back("connect");
        connectedTo = ipv4;
        if (record) {
            *record = announce;
        }
        if (duringConnect) {
            duringConnect();
        }
        return connectResult;
    }
    int Login(uint32_t, const char*, const char*) override {
        calls.push_back("login");
        return 0;
    }
    int ForwardMessage(uint32_t, uint32_t size, const void* data, ByteString* reply) override {
        {
            std::lock_guard<std::mutex> guard(m_forwardLock);
            m_forwarded.emplace_back(static_cast<const char*>(data), size);
        }
        Noted("forward");
        if (forwardReply.empty()) {
            return -1;
        }
        *reply = forwardReply;
        return 0;
    }
    // Recorded: a unit test listens on no fixed port.
    void SetLoginCode(int type, const char* code) override {
        calls.push_back("code(" + std::to_string(type) + "," + (code ? code : "") + ")");
    }
    int GetDeviceStatus(uint8_t* statusBytes) override {
        statusBytes[0] = statusBytes[1] = 0;  // not in use
        return 0;
    }
    int status = kVrxDisconnected;
    // -1: no receiver answers; 0: the connect (and the login) go through.
    int connectResult = -1;
    uint32_t connectedTo = 0;
    // The receiver's record the connect gives (its name, its code mode).
    DevAnnounce announce;
    // The answer to a forwarded message; empty: the request fails.
    std::string forwardReply;
    // Runs while the connect waits (as the messages it pumps would).
    std::function<void()> duringConnect;
    bool busy = false;
    std::vector<std::string> calls;
    // Told of each start, stop and forwarded message ("start(128)", "stop",
    // "forward") as it is made.
    std::function<void(const std::string&)> onCall;

    // The texts of the forwarded messages, in order (any thread sends them).
    std::vector<std::string> Forwarded() {
        std::lock_guard<std::mutex> guard(m_forwardLock);
        return m_forwarded;
    }

private:
    std::mutex m_forwardLock;
    std::vector<std::string> m_forwarded;
    void Noted(const std::string& call) {
        if (onCall) {
            onCall(call);
        }
    }
};

}  // namespace pemuapp
