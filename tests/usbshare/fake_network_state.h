// A network state whose answer the test sets: the link is alive until the
// test says otherwise.
#pragma once

#include <atomic>

#include "usbshare/NetworkState.h"

namespace porvane_test {

class FakeNetworkState final : public porvane::NetworkState {
public:
    bool IsNetworkAlive(platform::SocketHandle) override { return alive.load(); }
    std::atomic<bool> alive{true};
};

}  // namespace porvane_test
