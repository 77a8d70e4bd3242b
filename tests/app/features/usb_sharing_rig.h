// UsbSharingRig: Porvane's control object, as the program links it, wired to
// the simulated receiver's USB side: a bus that is absent (so only the
// receiver's side of sharing runs), no pauses, a vhci-hcd folder of the
// test's own (with its attach and detach files) and no udevadm. The USB-sharing tests and the main
// window's tests that share devices on a tile click use it alike.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/features/usb_sharing.h"
#include "tests/receiver/usb/ZampReceiverSim.h"
#include "usbshare/ClientDeviceControl.h"
#include "usbshare/VirtualUsbBus.h"
#include "usbshare/ZampTimings.h"

namespace featuretest {

class AbsentBus final : public usbip::VirtualUsbBus {
public:
    std::unique_ptr<usbip::VirtualUsbBusHandle> Open() override { return nullptr; }
};

struct UsbSharingRig {
    // `folder` holds the control object's settings and the vhci-hcd folder;
    // it must outlive the rig. The USB side listens on `address` (loopback).
    explicit UsbSharingRig(const std::filesystem::path& folder, const char* address = "127.0.0.1") {
        ok = sim.Start(address);
        std::filesystem::create_directories(folder / "Pemu Quorvane Sender");
        std::ofstream(folder / "Pemu Quorvane Sender/Quorvane_Sender.ini") << "[Quorvane_Sender]\n";
        control.SetAppDataFolderForTest(folder.string());
        control.SetCommandServiceForTest(sim.PortText());
        control.SetVirtualUsbBusForTest(&bus);
        porvane::ZampTimings timings;
        timings.attachPauseMs = timings.exportPauseMs = timings.unexportPauseMs = 0;
        timings.replyWaitMs = timings.unbindWaitMs = 300;
        control.SetTimingsForTest(timings);
        std::filesystem::create_directories(folder / "vhci_hcd.0");
        std::ofstream(folder / "vhci_hcd.0" / pemuapp::kVhciAttachFile);
        std::ofstream(folder / "vhci_hcd.0" / pemuapp::kVhciDetachFile);
        config.vhciFolder = (folder / "vhci_hcd.0").string();
        config.pollPauseMs = 0;
        config.udevadm = (folder / "no-udevadm").string();
        config.driverCheckDelayMs = 0;
    }

    bool ok = false;
    receiver_sim::ZampReceiverSim sim;  // outlives the control object
    AbsentBus bus;
    CClientDeviceControl control;
    pemuapp::UsbSharingConfig config;
};

}  // namespace featuretest
