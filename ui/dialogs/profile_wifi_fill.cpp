#include "ui/dialogs/profile_wifi_fill.h"

namespace ui {

ProfileWifiFill ProfileWifiFromSettings(
    const std::function<std::string(const std::string&)>& read) {
    if (!read || read("isZERIFlag") != "1") {
        return {};
    }
    ProfileWifiFill fill;
    fill.network = read("SelectAPName");
    if (!fill.network.empty() && read("DeviceNameByVornCipher") == fill.network) {
        fill.key = read("WifiKeyByVornCipher");
    }
    return fill;
}

}  // namespace ui
