// FakeFeatureHost: a FeatureHost for tests, and the SessionControl the
// features are handed beside it. Settings live in a map (the struct starts
// from its defaults), dialogs run on a ScriptedDialogRunner, and every call
// the features make of the window and the session is recorded.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/feature_host.h"
#include "app/receiver/quick_profile.h"
#include "app/session/session_control.h"
#include "app/settings/sender_settings.h"
#include "platform/fake_url_opener.h"
#include "tests/ui/dialogs/scripted_dialog_runner.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace featuretest {

// Records every call the features make of the window and the session, and answers each query from
// a public field that a test sets beforehand. Most overrides either return a field or append their
// arguments to a vector, so a test can check both the calls and their order. The session steps
// call into `client` when one is set and fall back to fixed answers when it is null. `timers`
// holds the armed periods and `timerSets` every arming in order, which a test clock can replay.
// `PostCommand` alone takes a lock, because posts may come from worker threads and tests read them
// back through `Posted()`.
struct HandedCode {
    int mode = -1;
    std::string code;
    bool operator==(const HandedCode&) const = default;
};

// A receiver the features added to the engine's list, and how many logins
// had been asked for by then.
struct ListedRow {
    std::string name;
    std::string address;
    // Set to `logins.size()` when the row is added, so a test can tell whether the receiver was
    // listed before or after a given login was asked for.
    size_t loginsBefore = 0;
    bool operator==(const ListedRow&) const = default;
};

class FakeFeatureHost : public pemuapp::FeatureHost, public pemuapp::SessionControl {
public:
    // Dialogs opened through `DialogEnv()` run on this host's own scripted runner.
    FakeFeatureHost() { env.runner = &runner; }

    ui::DialogEnvironment& DialogEnv() override { return env; }
    platform::WindowId MainWindowId() override { return mainWindowId; }
    platform::WindowId SearchPageWindow() override { return searchPage; }
    const pemuapp::SenderSettings& Settings() override { return settings; }
    pemuapp::SenderSettings& MutableSettings() override { return settings; }
    // Only `WriteSetting` fills `written`, so a key never written reads as an empty string;
    // `settings` is not consulted.
    std::string ReadSetting(const std::string& key) override {
        auto it = written.find(key);
        return it == written.end() ? std::string() : it->second;
    }
    // `written` keeps the last value per key, while `writes` keeps every write in order, repeats
    // included; the write always reports success.
    bool WriteSetting(const std::string& key, const std::string& value) override {
        written[key] = value;
        writes.emplace_back(key, value);
        return true;
    }
    void HandOverLoginCode(int mode, const std::string& code) override {
        handedCodes.push_back({mode, code});
        handOvers.push_back("code");
    }
    void HandOverSenderIdentity(const ReplySenderDiscovery::AnnounceType& record) override {
        identities.push_back(record);
        handOvers.push_back("identity");
    }
    std::string UserName() override { return userName; }
    void SetMainWindowHeight(bool fourTiles) override { heights.push_back(fourTiles); }
    void RefreshTiles(int argument) override { tileRefreshes.push_back(argument); }
    void ShowMainWindow() override { ++mainWindowShown; }
    void ShowReceiverName(const std::string& name) override { titles.push_back(name); }
    void RedrawPage() override { ++redraws; }
    void ShowConnectStatus(uint32_t widgetId) override { connectStatuses.push_back(widgetId); }
    void HideMainWindow() override { ++hides; }
    void ShowLoginCodeOverlay(const std::string& code) override { overlays.push_back(code); }
    // The lock covers only the list, and `onPost` runs after it is released, on the posting
    // thread; a callback that posts again or calls `Posted()` therefore does not deadlock.
    void PostCommand(uint32_t id) override {
        {
            std::lock_guard<std::mutex> guard(m_postLock);
            m_posted.push_back(id);
        }
        if (onPost) {
            onPost(id);
        }
    }
    // Arming an id again replaces its period in `timers` but adds another entry to `timerSets`,
    // which a stepped clock treats as a fresh start of the period.
    void SetTimer(uint32_t id, uint32_t ms) override {
        timers[id] = ms;
        timerSets.emplace_back(id, ms);
    }
    // Returns true only if the id was armed.
    bool KillTimer(uint32_t id) override { return timers.erase(id) > 0; }
    bool SearchChoiceOpen() override { return choiceOpen; }
    bool DeviceNameEditing() override { return nameEditing; }
    // With `statusReadable` false a test sees only "begin" in `statusSteps` unless the caller
    // still ends the read.
    bool BeginSenderStatus() override {
        statusSteps.push_back("begin");
        return statusReadable;
    }
    void EndSenderStatus(bool read) override {
        statusSteps.push_back(read ? "end, read" : "end, not read");
    }
    // Returns a copy taken under the lock, so a test can read while a worker is still posting.
    std::vector<uint32_t> Posted() {
        std::lock_guard<std::mutex> guard(m_postLock);
        return m_posted;
    }
    void PumpMessages() override {
        ++pumps;
        if (onPump) {
            onPump();
        }
    }
    void ExitProgram() override { ++exits; }
    bool Exiting() override { return exiting; }
    Logger* AppLog() override { return nullptr; }
    platform::UrlOpener* UrlOpener() override { return hasOpener ? &opener : nullptr; }
    std::vector<uint32_t> OwnAddresses() override { return ownAddresses; }
    platform::Size PrimaryScreenSize() override { return primaryScreen; }
    void ResetProjectionState() override { ++projectionResets; }
    void SetMainWindowLayered(bool layered) override { layeredChanges.push_back(layered); }
    std::vector<std::pair<int, int>> DisplayModes() override { return displayModes; }
    platform::DisplaySettings* Display() override { return display; }
    // --- SessionControl: the session's steps, reduced to the client calls
    // they make.
    pemuapp::SessionState State() const override { return state; }
    VRXClient* ActiveClient() override { return client; }
    ui::ConnectionProfile CurrentConnection() override { return connection; }
    // Each call is recorded first; while any hold is open no stream is started and false is
    // returned.
    bool Presentation(int position) override {
        presentations.push_back(position);
        if (startHolds > 0) {
            return false;  // the holder starts the stream itself
        }
        return client && client->StartPlayImage(static_cast<uint8_t>(position)) < 0;
    }
    // Without a client nothing is stopped and -1 is returned.
    int StopProjection() override {
        ++projectionStops;
        return client ? client->StopPlayImage() : -1;
    }
    // With no client, or a client not projecting, only `apply` runs and true is returned.
    // Otherwise the mode is read before the stop so the stream restarts in the same mode, with
    // `apply` run between stop and start; if the start fails, the client's error code goes to
    // `errorMessages` and false is returned.
    bool Restart(const std::function<void()>& apply, bool withUsbSharing) override {
        restarts.push_back(withUsbSharing);
        if (!client || client->GetStatus() != kVrxProjecting) {
            if (apply) {
                apply();
            }
            return true;
        }
        const uint8_t mode = client->GetPlayImageMode();
        client->StopPlayImage();
        if (apply) {
            apply();
        }
        if (client->StartPlayImage(mode) >= 0) {
            return true;
        }
        errorMessages.push_back(client->GetErrorCode());
        return false;
    }
    // Fails without a client, when the device status cannot be read, or when both status bytes are
    // zero; only then is mode 128 started.
    bool StartFullScreenForSharing() override {
        uint8_t status[2] = {};
        if (!client || client->GetDeviceStatus(status) < 0 || (status[0] == 0 && status[1] == 0)) {
            return false;
        }
        return client->StartPlayImage(128) >= 0;
    }
    // The pre-buffer time (0 when speedy, 1000 otherwise) is set inside a Restart with USB
    // sharing, so `restarts` grows by one as well.
    void SetSpeedScreen(bool speedy) override {
        speedScreens.push_back(speedy);
        Restart(
            [this, speedy] {
                if (client) {
                    client->SetPreBufTime(speedy ? 0 : 1000);
                }
            },
            true);
    }
    bool LoginToReceiver(const std::string& address) override {
        logins.push_back(address);
        return loginSucceeds;
    }
    bool ConnectReceiverByIp(const pemuapp::QuickProfile& profile) override {
        connects.push_back(profile.serverIp);
        return connectSucceeds;
    }
    void SetWifiJoined(bool joined) override { wifiJoined.push_back(joined); }
    // Each begin adds one and each end removes one, so nested holds keep `Presentation` from
    // starting until the last end.
    void HoldStarts(bool held) override {
        holds.push_back(held);
        startHolds += held ? 1 : -1;
    }

    void AddListedReceiver(const std::string& name, const std::string& address) override {
        listed.push_back({name, address, logins.size()});
    }
    // Turning it off always succeeds; turning it on succeeds only when `powerPlansAvailable` is
    // true.
    bool SetPowerManagement(bool on) override {
        powerRequests.push_back(on);
        return !on || powerPlansAvailable;
    }
    // The extended screen: `extendedMessage` says why there is none.
    bool CheckExtendedScreen(uint32_t* message) override {
        // `message` is 0 when an area is set and `extendedMessage` otherwise; the result says
        // whether an area is set.
        extendedSteps.push_back("check");
        *message = extendedArea ? 0 : extendedMessage;
        return extendedArea.has_value();
    }
    bool EnterExtendedScreen(CaptureArea* area) override {
        extendedSteps.push_back("enter");
        // Fails when no area is set or `extendedHasDisplay` is false; `area` is written only on
        // success.
        if (!extendedArea || !extendedHasDisplay) {
            return false;
        }
        *area = *extendedArea;
        return true;
    }
    void LeaveExtendedScreen() override { extendedSteps.push_back("leave"); }

    ui::ScriptedDialogRunner runner;
    ui::DialogEnvironment env;
    platform::WindowId searchPage;    // the open search page (null: none)
    platform::WindowId mainWindowId;  // the main window (null: none)
    pemuapp::SenderSettings settings;
    std::map<std::string, std::string> written;
    std::vector<std::pair<std::string, std::string>> writes;
    VRXClient* client = nullptr;  // the session's active client
    pemuapp::SessionState state = pemuapp::SessionState::kIdle;
    // `KillTimer` removes entries here, while `timerSets` is never trimmed.
    std::map<uint32_t, uint32_t> timers;                   // the armed timers: id, period
    std::vector<std::pair<uint32_t, uint32_t>> timerSets;  // every SetTimer, in order
    bool choiceOpen = false;
    bool nameEditing = false;
    bool statusReadable = true;            // BeginSenderStatus's answer
    std::vector<std::string> statusSteps;  // "begin", "end, read", "end, not read"
    std::vector<HandedCode> handedCodes;
    std::vector<ReplySenderDiscovery::AnnounceType> identities;
    // "code" and "identity", in the order they were handed over.
    std::vector<std::string> handOvers;
    std::string userName = "alice";
    std::vector<bool> heights;
    std::vector<int> tileRefreshes;
    int mainWindowShown = 0;
    std::vector<std::string> titles;  // what the title bar was given
    int redraws = 0;
    std::vector<uint32_t> connectStatuses;
    int hides = 0;
    std::vector<std::string> overlays;
    std::atomic<int> pumps{0};
    // Lets a test change state as if a message arrived while the features wait in a pump loop.
    std::function<void()> onPump;          // runs in every pump (a message dispatched meanwhile)
    std::function<void(uint32_t)> onPost;  // runs for every post, on the posting thread
    int exits = 0;
    bool exiting = false;
    platform::FakeUrlOpener opener;
    bool hasOpener = true;
    std::vector<uint32_t> ownAddresses;
    platform::Size primaryScreen{1366, 768};
    int projectionResets = 0;
    std::vector<int> errorMessages;
    std::vector<bool> layeredChanges;
    platform::DisplaySettings* display = nullptr;
    std::vector<std::pair<int, int>> displayModes = {
        {1920, 1080}, {1280, 720}, {1600, 900}, {1024, 768}};
    std::vector<int> presentations;
    std::vector<bool> holds;  // each StartHold's begin (true) and end (false)
    // Above zero while holds are open; `Presentation` checks it.
    int startHolds = 0;
    std::vector<bool> restarts;  // each Restart: with USB sharing
    int projectionStops = 0;
    std::vector<bool> speedScreens;
    std::vector<std::string> logins;
    std::vector<std::string> connects;  // the quick profiles' receivers connected to
    bool connectSucceeds = false;
    std::vector<bool> wifiJoined;
    std::vector<ListedRow> listed;
    bool loginSucceeds = true;
    ui::ConnectionProfile connection;
    std::vector<bool> powerRequests;
    bool powerPlansAvailable = false;
    // When empty, both the check and entering the extended screen fail.
    std::optional<CaptureArea> extendedArea;  // none: the check fails
    uint32_t extendedMessage = 0;
    bool extendedHasDisplay = true;
    std::vector<std::string> extendedSteps;

private:
    std::mutex m_postLock;
    std::vector<uint32_t> m_posted;
};

}  // namespace featuretest
