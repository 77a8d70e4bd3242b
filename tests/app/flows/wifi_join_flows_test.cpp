// Flows of the Wi-Fi join from the command menu ("Connect to an Access
// Point"): the networks this PC sees, strongest first, the key box of the
// one picked with its "Hide characters", the join, and the exit that puts
// the PC back on the network it used before. NetworkManager's client nmcli
// is a stand-in of the test's own that keeps the PC's network in its
// notes, and like NetworkManager gives the PC an address as a join ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"

namespace flows {
namespace {

// "Connect to an Access Point" in the command menu, by the Down key.
constexpr int kMenuJoinAccessPoint = 21;
// The access-point list (type 1) and its places (client coordinates).
constexpr int kListWidth = 350, kListHeight = 222;
constexpr int kRowX = 100, kSecondRowY = 126;  // the list's second row
constexpr int kConnectX = 134, kConnectY = 196;
constexpr int kSkipX = 216, kSkipY = 196;
// The key box (type 4) and its places.
constexpr int kKeyBoxWidth = 350, kKeyBoxHeight = 199;
constexpr int kKeyEditX = 149, kKeyEditY = 75, kKeyEditWidth = 159, kKeyEditHeight = 19;
constexpr int kKeyCheckY = 105;  // the confirmation field
constexpr int kHideX = 158, kHideY = 145;
constexpr int kKeyOkX = 136, kKeyOkY = 176;
constexpr int kKeyCancelX = 226, kKeyCancelY = 176;

// NetworkManager's client for a PC on "Home Net" that sees three networks.
// Every call is noted in "nm-calls", each key file's text in "nm-keys"; the
// network in use is "nm-current", the connection the program made keeps its
// network in "nm-own". Bringing a connection up moves an address, as a
// network's DHCP does.
constexpr const char* kNmcli = R"SH(#!/bin/sh
notes="$XDG_RUNTIME_DIR"
[ -f "$notes/nm-current" ] || printf 'Home Net' >"$notes/nm-current"
echo "$*" >>"$notes/nm-calls"
case "$*" in
"-t -f RUNNING,WIFI-HW,WIFI general") echo "running:enabled:enabled" ;;
"-t -f ACTIVE,SSID device wifi list --rescan no")
  printf 'yes:%s\n' "$(cat "$notes/nm-current")" ;;
"-t -f SSID,BSSID,SIGNAL,SECURITY,CHAN,WPA-FLAGS,RSN-FLAGS device wifi list")
  printf 'Home Net:AA\\:BB\\:CC\\:00\\:00\\:01:50:WPA2:1:pair_ccmp:pair_ccmp\n'
  printf 'RX-Hall:AA\\:BB\\:CC\\:00\\:00\\:02:90:WPA2:6:pair_ccmp:pair_ccmp\n'
  printf 'RX-Room1:AA\\:BB\\:CC\\:00\\:00\\:03:70:WPA2:11:pair_ccmp:pair_ccmp\n' ;;
"-t -f NAME,UUID,TYPE connection show")
  if [ -f "$notes/nm-own" ]; then
    printf 'Pemu\\: %s:u-own:802-11-wireless\n' "$(cat "$notes/nm-own")"
  fi ;;
"-g 802-11-wireless.ssid connection show uuid u-own") cat "$notes/nm-own"; echo ;;
"connection delete uuid u-own") rm -f "$notes/nm-own" ;;
"connection add type wifi con-name "*) printf '%s' "$8" >"$notes/nm-own" ;;
"--wait 30 connection up id "*)
  [ "$7" = passwd-file ] && cat "$8" >>"$notes/nm-keys"
  cp "$notes/nm-own" "$notes/nm-current"
  /usr/sbin/ip address del 127.0.0.77/32 dev lo 2>/dev/null
  /usr/sbin/ip address add 127.0.0.77/32 dev lo ;;
"--wait 30 device wifi connect "*) printf '%s' "$6" >"$notes/nm-current" ;;
*) exit 1 ;;
esac
exit 0
)SH";

std::string Note(const FlowRig& rig, const std::string& name) {
    std::ifstream in(rig.Folder().File("runtime") + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WifiFlow : public Flow {
protected:
    // Logged in on a PC whose nmcli is the stand-in; nullopt when not.
    std::optional<XWindow> LoggedInWithWifi(const std::string& settings = kQuietSettings) {
        FlowOptions o;
        o.settings = settings;
        o.programs = {{"nmcli", kNmcli}};
        if (!Stage(o)) {
            return std::nullopt;
        }
        return LoggedIn();
    }
    // The access-point list, opened from the command menu (the right click
    // at `x`), once it is drawn.
    std::optional<XWindow> OpenAccessPointList(const XWindow& main, int x = kBlankX) {
        if (!ChooseFromCommandMenu(*rig, main, MenuChoice{.item = kMenuJoinAccessPoint, .x = x})) {
            ADD_FAILURE() << "no command menu";
            return std::nullopt;
        }
        std::optional<XWindow> list = rig->WaitForDialog(kListWidth, kListHeight);
        if (!list || !rig->WaitForFocus(*list) || !rig->WaitForStill(*list)) {
            ADD_FAILURE() << "the menu opened no access-point list";
            return std::nullopt;
        }
        return list;
    }
    // The key box once it has the keyboard.
    std::optional<XWindow> KeyBox() {
        std::optional<XWindow> box = rig->WaitForDialog(kKeyBoxWidth, kKeyBoxHeight);
        if (!box || !rig->WaitForFocus(*box)) {
            ADD_FAILURE() << "no key box";
            return std::nullopt;
        }
        return box;
    }
    // The pixels of the key box's key field.
    std::vector<uint32_t> KeyField(const XWindow& box) {
        return rig->Area(box.x + kKeyEditX, box.y + kKeyEditY, kKeyEditWidth, kKeyEditHeight);
    }
};

// The user picks the second strongest network, types its key twice as soon
// as the key box shows, shows the key in plain text and hides it again,
// and confirms: the PC joins that network with that key. The exit puts the
// PC back on the network it used before and forgets the join.
TEST_F(WifiFlow, ThePickedNetworkIsJoinedWithTheKeyTypedAndTheExitGivesTheOldOneBack) {
    std::optional<XWindow> main = LoggedInWithWifi();
    if (!main) {
        return;
    }
    std::optional<XWindow> list = OpenAccessPointList(*main);
    ASSERT_TRUE(list);
    rig->Shot("wifi_access_points");
    rig->ClickIn(*list, kRowX, kSecondRowY);  // RX-Room1, after RX-Hall
    rig->ClickIn(*list, kConnectX, kConnectY);
    std::optional<XWindow> box = KeyBox();
    ASSERT_TRUE(box);
    rig->Type("room-key-1");
    rig->Key("Tab");
    rig->Type("room-key-1");
    ASSERT_TRUE(rig->WaitForStill(*box));
    const std::vector<uint32_t> hidden = KeyField(*box);
    rig->Shot("wifi_key_hidden");
    rig->ClickIn(*box, kHideX, kHideY);
    ASSERT_TRUE(WaitFor([&] { return KeyField(*box) != hidden; }))
        << "the key stayed hidden when \"Hide characters\" was cleared";
    ASSERT_TRUE(rig->WaitForStill(*box));
    const std::vector<uint32_t> plain = KeyField(*box);
    rig->Shot("wifi_key_plain");
    EXPECT_GT(
        rig->DarkPixels(box->x + kKeyEditX, box->y + kKeyEditY, kKeyEditWidth, kKeyEditHeight), 0);
    rig->ClickIn(*box, kHideX, kHideY);
    EXPECT_TRUE(WaitFor([&] { return KeyField(*box) == hidden; }))
        << "the key did not turn back into stars";
    rig->ClickIn(*box, kKeyOkX, kKeyOkY);

    ASSERT_TRUE(WaitFor([&] {
        return rig->AppLog().find("Wi-Fi join of \"RX-Room1\" done") != std::string::npos;
    })) << "the join never ended";
    EXPECT_EQ(Note(*rig, "nm-keys"), "802-11-wireless-security.psk:room-key-1\n");
    EXPECT_EQ(Note(*rig, "nm-current"), "RX-Room1");
    EXPECT_EQ(rig->Setting("SelectAPName"), "RX-Room1");
    EXPECT_EQ(rig->Setting("oldNTName"), "Home Net");
    EXPECT_EQ(rig->Setting("isRestore"), "1");
    EXPECT_EQ(rig->AppLog().find("room-key-1"), std::string::npos) << "the key was logged";

    // The exit, the command menu's last entry.
    rig->RightClickIn(*main, kBlankX + 100, kBlankY);
    ASSERT_TRUE(WaitFor([&] { return !rig->Viewable("BitmapMenu").empty(); }));
    rig->Key("Up");
    rig->Key("Return");
    ASSERT_EQ(rig->PemuExitStatus(), 0) << rig->PemuOutput();
    EXPECT_EQ(Note(*rig, "nm-current"), "Home Net");
    EXPECT_NE(Note(*rig, "nm-calls").find("--wait 30 device wifi connect Home Net"),
              std::string::npos)
        << Note(*rig, "nm-calls");
    EXPECT_EQ(Note(*rig, "nm-own"), "") << "the connection made for the join stayed";
    EXPECT_EQ(rig->Setting("isRestore"), "0");
    EXPECT_EQ(rig->Setting("SelectAPName"), "");
    EXPECT_EQ(rig->Setting("oldNTName"), "");
}

// A key stored for the network shows as stars, and Return takes it: the
// PC joins with the stored key, which is then forgotten. Picking the
// network the PC is on already joins nothing.
TEST_F(WifiFlow, TheStoredKeyStandsBehindItsStarsAndTheNetworkInUseIsNotJoinedAgain) {
    std::optional<XWindow> main =
        LoggedInWithWifi(std::string(kQuietSettings) +
                         "WifiKeyByVornCipher=stored-room-key\nDeviceNameByVornCipher=RX-Room1\n");
    if (!main) {
        return;
    }
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time == 0 ? "the stored key" : "the network in use");
        std::optional<XWindow> list = OpenAccessPointList(*main, kBlankX + 100 * time);
        ASSERT_TRUE(list);
        rig->ClickIn(*list, kRowX, kSecondRowY);  // RX-Room1
        rig->ClickIn(*list, kConnectX, kConnectY);
        std::optional<XWindow> box = KeyBox();
        ASSERT_TRUE(box);
        if (time == 0) {
            ASSERT_TRUE(rig->WaitForStill(*box));
            rig->Shot("wifi_stored_key");
            // The confirmation field (the key field's stars are selected).
            EXPECT_GT(rig->InkWidth(box->x + kKeyEditX + 2, box->y + kKeyCheckY + 2,
                                    kKeyEditWidth - 4, kKeyEditHeight - 4),
                      30)
                << "the stored key shows no stars";
            rig->Key("Return");
            ASSERT_TRUE(WaitFor([&] {
                return rig->AppLog().find("Wi-Fi join of \"RX-Room1\" done") != std::string::npos;
            })) << "the join never ended";
            EXPECT_EQ(Note(*rig, "nm-keys"), "802-11-wireless-security.psk:stored-room-key\n");
            EXPECT_EQ(rig->Setting("WifiKeyByVornCipher"), "");
            EXPECT_EQ(rig->Setting("DeviceNameByVornCipher"), "");
        } else {
            rig->Type("room-key-2");
            rig->Key("Tab");
            rig->Type("room-key-2");
            rig->Key("Return");
            ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }))
                << "the key box stayed";
            EXPECT_EQ(Count(Note(*rig, "nm-calls"), "connection add"), 1u)
                << "the network in use was joined again";
            EXPECT_EQ(Count(rig->AppLog(), "Wi-Fi join of"), 1u);
        }
    }
    EXPECT_EQ(rig->Setting("SelectAPName"), "RX-Room1");
}

// Skip in the list after picking a row, and Cancel in the key box after
// typing a key, join nothing and store nothing.
TEST_F(WifiFlow, SkipAndCancelJoinNothingAndStoreNothing) {
    std::optional<XWindow> main = LoggedInWithWifi();
    if (!main) {
        return;
    }
    const std::string before = rig->SettingsText();
    const struct {
        const char* what;
        bool inKeyBox;
    } rows[] = {{"Skip in the list", false}, {"Cancel in the key box", true}};
    int time = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::optional<XWindow> list = OpenAccessPointList(*main, kBlankX + 100 * time++);
        ASSERT_TRUE(list);
        rig->ClickIn(*list, kRowX, kSecondRowY);
        if (row.inKeyBox) {
            rig->ClickIn(*list, kConnectX, kConnectY);
            std::optional<XWindow> box = KeyBox();
            ASSERT_TRUE(box);
            rig->Type("never-used");
            rig->ClickIn(*box, kKeyCancelX, kKeyCancelY);
        } else {
            rig->ClickIn(*list, kSkipX, kSkipY);
        }
        ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }))
            << "a box stayed";
        rig->Shot(std::string("wifi_") + (row.inKeyBox ? "key_cancelled" : "list_skipped"));
    }
    EXPECT_EQ(Note(*rig, "nm-calls").find("connection add"), std::string::npos)
        << Note(*rig, "nm-calls");
    EXPECT_EQ(Note(*rig, "nm-keys"), "");
    EXPECT_EQ(rig->SettingsText(), before);
    EXPECT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
}

}  // namespace
}  // namespace flows
