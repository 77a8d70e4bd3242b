// Flows of the receiver's access-point-client page (the command menu's
// "AP-Client Setup"): its list of the Wi-Fi networks this PC sees, which
// NetworkManager's client nmcli gives, here a stand-in of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"

namespace flows {
namespace {

// The page and its places (client coordinates).
constexpr int kApPageWidth = 515, kApPageHeight = 309;
constexpr int kListButtonX = 484, kListButtonY = 192;  // the Wi-Fi list beside the SSID
constexpr int kApCancelX = 459, kApCancelY = 283;
// "AP-Client Setup" in the command menu, counted from its top by the Down key.
constexpr int kMenuApClient = 20;

// nmcli of a PC whose Wi-Fi scan takes 8 s: each listing notes its process
// in "nmcli-scans" as it starts and in "nmcli-answers" once it answered.
constexpr const char* kSlowNmcli = R"(#!/bin/sh
case "$*" in
*"device wifi list")
  echo $$ >>"$XDG_RUNTIME_DIR/nmcli-scans"
  sleep 8
  printf 'Flow Office:AA\\:BB\\:CC\\:DD\\:EE\\:01:70:WPA2:6:pair_ccmp:pair_ccmp\n'
  echo $$ >>"$XDG_RUNTIME_DIR/nmcli-answers" ;;
*) exit 1 ;;
esac
)";

// The lines of the runtime folder's note `name` (the processes noted).
std::vector<std::string> NoteLines(const FlowRig& rig, const std::string& name) {
    std::ifstream in(rig.Folder().File("runtime") + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Opens the page from the command menu (a right click on the main window,
// its item chosen by the keyboard); nullopt when it did not show.
std::optional<XWindow> OpenApClientPage(FlowRig& rig, const XWindow& main) {
    rig.RightClickIn(main, kBlankX, kBlankY);
    if (!WaitFor([&] { return !rig.Viewable("BitmapMenu").empty(); })) {
        return std::nullopt;
    }
    for (int i = 0; i < kMenuApClient; ++i) {
        rig.Key("Down");
    }
    rig.Key("Return");
    return rig.WaitForDialog(kApPageWidth, kApPageHeight);
}

// Cancel or Escape while the Wi-Fi list loads closes the page at once (far
// sooner than the list comes), the listing is stopped, and nothing follows
// from it: no chooser, no box, when the list would have come.
TEST_F(Flow, CancelWhileTheWifiListLoadsClosesThePageAndNothingFollows) {
    FlowOptions o;
    o.programs = {{"nmcli", kSlowNmcli}};
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    const struct {
        const char* what;
        bool escape;  // else the Cancel button
    } rows[] = {{"Cancel", false}, {"Escape", true}};
    size_t done = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::optional<XWindow> page = OpenApClientPage(*rig, *main);
        ASSERT_TRUE(page) << "the command menu opened no access-point-client page";
        ASSERT_TRUE(rig->WaitForFocus(*page));
        rig->ClickIn(*page, kListButtonX, kListButtonY);
        if (row.escape) {
            rig->Key("Escape");
        } else {
            rig->ClickIn(*page, kApCancelX, kApCancelY);
        }
        // At once: well before the 8 s of the listing.
        EXPECT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }, 3000))
            << "the page stayed while the list loaded";
        ++done;
        // The program ends the listing it no longer waits for (it says so).
        ASSERT_TRUE(WaitFor([&] {
            return Count(rig->PemuOutput(), "the access-point listing was stopped") >= done;
        })) << "the listing went on after the page closed";
        // nmcli, when the answer came after it had started, was ended.
        const std::vector<std::string> scans = NoteLines(*rig, "nmcli-scans");
        EXPECT_LE(scans.size(), done);
        for (const std::string& pid : scans) {
            EXPECT_FALSE(std::filesystem::exists("/proc/" + pid)) << "nmcli " << pid << " runs on";
        }
        EXPECT_TRUE(NoteLines(*rig, "nmcli-answers").empty()) << "nmcli ran to its end";
        rig->Shot(std::string("ap_client_list_") + row.what);
        EXPECT_TRUE(rig->Viewable("PEMU_COMMON").empty()) << "something followed the listing";
        EXPECT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
    }
}

}  // namespace
}  // namespace flows
