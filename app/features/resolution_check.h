// ResolutionCheck: the start-up question whether projections switch the
// screen to 1920 x 1080. It comes when the settings want it asked, the PC's
// display offers that mode and the primary screen has another size; the
// answer is the setting ChangeResolution, for this run and the next.
//
// THREADING: user-interface thread.
#pragma once

namespace pemuapp {

class FeatureHost;

class ResolutionCheck {
public:
    explicit ResolutionCheck(FeatureHost& host) : m_host(host) {}

    // Asks once (a start-up step) when the question is due.
    void Run();

private:
    FeatureHost& m_host;
};

}  // namespace pemuapp
