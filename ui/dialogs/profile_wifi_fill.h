// What the profile page takes over from the Wi-Fi settings when it saves
// the current connection: the network the program joined for it and that
// network's stored key.
//
// The program keeps one Wi-Fi key: "WifiKeyByVornCipher", with the network
// it belongs to in "DeviceNameByVornCipher" (both written by the Wi-Fi join
// and the receiver's access-point-client setup). "isZERIFlag" is "1" while
// the program has moved the PC onto a network of its choosing, then named
// by "SelectAPName". Only then does the page name a network, and it shows a
// key only when the stored key belongs to that network: a key of another
// network is never offered for this one.
// Plain functions, any thread.
#pragma once

#include <functional>
#include <string>

namespace ui {

struct ProfileWifiFill {
    std::string network;  // empty: the PC stays on the network it is on
    std::string key;      // empty: no key known for `network`
};

// Reads the settings through `read` (key -> value, empty when missing).
ProfileWifiFill ProfileWifiFromSettings(const std::function<std::string(const std::string&)>& read);

}  // namespace ui
