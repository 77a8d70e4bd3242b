// ConferenceRefresh: when the conference information is read again. Every
// 5 s (timer 251) a request starts on the conference worker, one at a time:
// the next waits for the report (command 10389), and a request that never
// reports is given up after 20 s (timer 282), so that the refresh goes on.
// A tick waits while the search page's receiver choice is open or the
// device-name box is being edited. The sender status (command 10381) is
// read at once, on this thread, unless a request runs or the choice is
// open. The timers run on the main window; its engine routes them here.
//
// THREADING: user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

namespace pemuapp {

class FeatureHost;

class ConferenceRefresh {
public:
    // `fetch` starts the request on its worker (it reports with 10389);
    // `readStatus` reads the sender status at once and shows it.
    ConferenceRefresh(FeatureHost& host, std::function<void()> fetch,
                      std::function<void()> readStatus);

    // Timer 251 armed again: the next tick comes 5 s from now.
    void Restart();
    // Timer 251 stopped.
    void Stop();
    // Timers 251 and 282; false for any other timer.
    bool OnTimer(uint32_t id);
    // Command 10389: the request reported; the next tick may start another.
    void OnReported();
    // Command 10381: the sender status, unless a request runs or the
    // receiver choice is open.
    void OnStatusCommand();
    // The connection to the receiver was lost for good: a request under
    // way is taken as ended.
    void OnConnectionLost();
    // A request (or the status read) runs.
    bool Busy() const { return m_busy; }

private:
    FeatureHost& m_host;
    std::function<void()> m_fetch;
    std::function<void()> m_readStatus;
    bool m_busy = false;
};

}  // namespace pemuapp
