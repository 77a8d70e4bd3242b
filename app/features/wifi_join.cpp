/*
 * Moves the PC onto a receiver's Wi-Fi network and remembers the network it used before, so that
 * it can be given back. ChooseAndJoin checks the provider's service state and lists access points
 * on a worker. It takes the network from the profile or from the choice and key boxes, records the
 * restore keys, then runs RunJoin on a second worker. RunWhilePumping keeps the window's messages
 * flowing while each worker runs. The settings keys isZERIFlag, isRestore, oldAPName, oldNTName
 * and SelectAPName are shared state: ChooseAndJoin writes them, while ReturnToRememberedNetwork
 * and RestoreService read them and then reset them through ResetRestoreKeys.
 */
#include "app/features/wifi_join.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

#include "platform/clock.h"
#include "platform/thread.h"

namespace pemuapp {

// An empty name or kExistingNetwork starts no join, even with autoWifi on.
bool ProfileStartsJoin(bool autoWifi, const std::string& ssid) {
    return autoWifi && !ssid.empty() && ssid != kExistingNetwork;
}

std::vector<platform::WifiAccessPoint> SortByQuality(
    const std::vector<platform::WifiAccessPoint>& found) {
    std::vector<platform::WifiAccessPoint> out;
    out.reserve(found.size());
    for (const platform::WifiAccessPoint& ap : found) {
        // Insertion sort: each point goes before the first one already placed whose signal is not
        // stronger. Signals 40, 70, 40 give [40], then [70, 40], then the second 40 lands before
        // the first one: [70, 40b, 40a].
        auto at = std::find_if(out.begin(), out.end(), [&](const platform::WifiAccessPoint& o) {
            return o.signal <= ap.signal;
        });
        out.insert(at, ap);
    }
    return out;
}

int KeyKindOf(int authentication) {
    // Authentication 3, 4 or 5 gives kind 3, and 6 or 7 gives kind 6. Everything else, 0 included,
    // gives kind 0.
    if (authentication >= 3 && authentication <= 5) {
        return 3;
    }
    if (authentication == 6 || authentication == 7) {
        return 6;
    }
    return 0;
}

bool NeedsKey(const platform::WifiAccessPoint& ap) {
    // Authentication 0 asks for a key even on an unsecured network, but an unsecured network with
    // authentication 1 or 2 joins without the key box.
    return ap.secured || ap.authentication == 0 || KeyKindOf(ap.authentication) != 0;
}

namespace {

// Sleeps the calling worker until `ms` have passed on the process clock, so
// that a test's clock decides when the wait ends.
void WaitOnClock(uint32_t ms) {
    // The wait sleeps in slices of at most 20 ms and rereads the clock each time, so a clock that
    // jumps ends it early. A wait of 45 ms on a steady clock sleeps 20, 20 and 5 ms; a wait of 0
    // ms does not sleep.
    const uint64_t end = platform::NowMs() + ms;
    for (uint64_t now = platform::NowMs(); now < end; now = platform::NowMs()) {
        platform::SleepMs(static_cast<uint32_t>(std::min<uint64_t>(end - now, 20)));
    }
}

// The join worker's steps: the join; an adapter with an address already
// gets a fixed wait, any other the wait for its address change, the LAN
// checks and the settling time. Returns the failure's reason ("" when it
// went through) and sets `result`.
std::string RunJoin(platform::WifiProvider& wifi, const platform::WifiJoinRequest& request,
                    uint32_t addressWaitMs, uint32_t lanCheckMs, uint32_t settleMs,
                    std::atomic<int>& result) {
    // This is read before Join, which may itself give the adapter an address.
    const bool adapterKnown = wifi.AdapterHasAddress(request.interfaceName);
    std::string error;
    if (!wifi.Join(request, &error)) {
        // A failed join also stores kJoinFinished; the failure shows only in the returned reason,
        // which ChooseAndJoin logs.
        result.store(kJoinFinished);
        return error.empty() ? std::string("the join failed") : error;
    }
    if (adapterKnown) {
        WaitOnClock(addressWaitMs);
        result.store(kJoinFinished);
        return {};
    }
    // A negative answer means the change could not be watched.
    if (wifi.WaitForAddressChange(addressWaitMs) < 0) {
        result.store(kJoinNotifyFailed);
        return "the address change could not be watched";
    }
    // There are at most kLanChecks checks, none delayed before the first, and the loop stops at
    // the first success. With the defaults, the LAN checks and the settling time add up to 3 ×
    // 1000 + 1999 ms after the address change.
    for (int check = 0; check < kLanChecks; ++check) {
        if (check > 0) {
            WaitOnClock(lanCheckMs);
        }
        if (wifi.ConnectedThroughLan()) {
            break;
        }
    }
    WaitOnClock(settleMs);
    result.store(kJoinFinished);
    return {};
}

}  // namespace

std::string WifiJoinFlow::Read(const std::string& key) const {
    return m_ctx.readSetting ? m_ctx.readSetting(key) : std::string();
}

void WifiJoinFlow::Write(const std::string& key, const std::string& value) {
    if (m_ctx.writeSetting) {
        m_ctx.writeSetting(key, value);
    }
}

void WifiJoinFlow::Log(const std::string& line) {
    if (m_ctx.log) {
        m_ctx.log(line);
    }
}

void WifiJoinFlow::RunWhilePumping(const char* name, const std::function<void()>& work) {
    std::atomic<bool> done{false};
    // The lambda captures locals by reference; the loop below waits on `done` and joins the thread
    // before they go out of scope.
    const auto run = [&work, &done] {
        work();
        done.store(true);
    };
    std::unique_ptr<std::thread> worker = platform::StartThread(name, run);
    if (!worker) {
        run();  // no thread to spare: the work blocks the window instead
        return;
    }
    // Each pump lasts about kPumpMs, so this can return up to one pump after the work ends.
    while (!done.load()) {
        if (m_ctx.pump) {
            m_ctx.pump(kPumpMs);
        } else {
            platform::SleepMs(kPumpMs);
        }
    }
    platform::JoinThread(worker);
}

void WifiJoinFlow::ResetRestoreKeys() {
    Write("SelectAPName", "");
    Write("isZERIFlag", "0");
    Write("oldAPName", "");
    Write("oldNTName", "");
    Write("isRestore", "0");
}

int WifiJoinFlow::RestoreService() {
    // The value "1" means join values are still remembered; they are neither reset nor is the
    // service restored.
    if (Read("isZERIFlag") == "1") {
        return 0;
    }
    ResetRestoreKeys();
    if (m_ctx.wifi) {
        m_ctx.wifi->RestoreService();
    }
    return 1;
}

int WifiJoinFlow::ReturnToRememberedNetwork() {
    if (Read("isRestore") != "1") {
        return 0;
    }
    const std::string joined = Read("SelectAPName");
    const std::string previous = Read("oldNTName");
    const std::string interfaceName = Read("oldAPName");
    platform::WifiProvider* wifi = m_ctx.wifi;
    int moved = 0;
    // The move happens only when the last-joined network is still the current one and differs from
    // the earlier one. In every other case the keys are still reset and 0 is returned.
    if (wifi && !joined.empty() && previous != joined && wifi->CurrentNetwork() == joined) {
        // nmcli waits for the network: a worker, while the window pumps.
        bool ok = false;
        std::string reason;
        RunWhilePumping("wifi-restore", [&] {
            ok = wifi->ReturnToNetwork(interfaceName, previous, joined, &reason);
        });
        if (ok) {
            moved = 1;
            Log("Wi-Fi: left \"" + joined + "\"" +
                (previous.empty() ? std::string() : " for \"" + previous + "\""));
        } else {
            moved = -1;
            Log("Wi-Fi: the network in use before \"" + joined +
                "\" was not given back: " + (reason.empty() ? "no reason given" : reason));
        }
    }
    ResetRestoreKeys();
    return moved;
}

int WifiJoinFlow::ChooseAndJoin(bool profileChosen, ui::ConnectionProfile& profile) {
    platform::WifiProvider* wifi = m_ctx.wifi;
    if (!wifi) {
        return kJoinNotManaged;
    }
    switch (wifi->ServiceState()) {
        case platform::WifiServiceState::kNotManaged:
            return kJoinNotManaged;
        case platform::WifiServiceState::kQueryFailed:
            return kJoinNotifyFailed;
        case platform::WifiServiceState::kManaged:
            break;
    }
    const std::string inUse = wifi->CurrentNetwork();

    // The list, on a worker; the UI keeps pumping.
    std::vector<platform::WifiAccessPoint> found;
    RunWhilePumping("wifi-list", [&] { wifi->ListAccessPoints(found); });
    // An empty list returns 0, the same as when no network is chosen.
    if (found.empty()) {
        return 0;
    }
    const std::vector<platform::WifiAccessPoint> sorted = SortByQuality(found);
    // The stored key belongs to the network named by storedName alone.
    const std::string storedKey = Read("WifiKeyByVornCipher");
    const std::string storedName = Read("DeviceNameByVornCipher");

    platform::WifiJoinRequest request;
    if (!profileChosen) {
        ui::CQKCommonDlg choice(m_ctx.env);
        choice.SetType(ui::kDlgAccessPointConnect);
        choice.SetReference(m_ctx.owner);
        choice.SetApFilter(m_ctx.apFilter);
        for (const platform::WifiAccessPoint& ap : sorted) {
            choice.AllAccessPoints().push_back({ap.ssid, ap.bssid, ap.signal, ap.authentication});
        }
        // If no runner is present, no box can be shown, and that counts as no choice.
        if (!m_ctx.env.runner || m_ctx.env.runner->DoModal(choice) != ui::kIdOk) {
            return 0;
        }
        // The box answers with the network itself: its rows drop hidden
        // networks and may be sorted by the user.
        const std::optional<ui::AccessPointInfo> chosen = choice.ChosenAccessPoint();
        if (!chosen) {
            return 0;
        }
        // The match uses both SSID and BSSID, because several points can share one SSID.
        auto match = std::find_if(sorted.begin(), sorted.end(), [&](const auto& ap) {
            return ap.ssid == chosen->ssid && ap.bssid == chosen->bssid;
        });
        if (match == sorted.end()) {
            return 0;
        }
        const platform::WifiAccessPoint& ap = *match;
        request.ssid = ap.ssid;
        request.interfaceName = ap.interfaceName;
        request.authentication = ap.authentication;
        if (NeedsKey(ap)) {
            ui::CQKCommonDlg keyBox(m_ctx.env);
            keyBox.SetType(ui::kDlgNetworkSecurity);
            keyBox.SetReference(m_ctx.owner);
            keyBox.SetChosenAuthentication(KeyKindOf(ap.authentication));
            const bool stored = !storedKey.empty() && storedName == ap.ssid;
            if (stored) {
                keyBox.SetInitialText(kStoredKeyMask);
            }
            // The runner is non-null here because the check at 460 returned otherwise.
            if (m_ctx.env.runner->DoModal(keyBox) != ui::kIdOk) {
                return kJoinKeyCancelled;
            }
            const std::string entered = keyBox.GetEnteredKey();
            // The mask stands for the stored key only when one is stored for this network. Typed
            // for another network, it goes out literally.
            request.key = entered == kStoredKeyMask && stored ? storedKey : entered;
        }
        if (!inUse.empty() && request.ssid == inUse) {
            return kJoinNetworkInUse;
        }
    } else {
        // The interface and authentication come from the strongest point with that SSID, because
        // `sorted` runs strongest first. If no point matches, they stay at their defaults.
        request.ssid = profile.ssid.substr(0, 1024);
        request.key = profile.key;
        for (const platform::WifiAccessPoint& ap : sorted) {
            if (ap.ssid == request.ssid) {
                request.interfaceName = ap.interfaceName;
                request.authentication = ap.authentication;
                break;
            }
        }
        if (!inUse.empty() && request.ssid == inUse) {
            return kJoinNetworkInUse;
        }
    }
    if (request.ssid.empty()) {
        return 0;
    }
    // These values are written only on the first join of a series, so oldNTName keeps the network
    // used before it rather than a receiver network joined in between.
    if (Read("isZERIFlag") != "1") {
        Write("oldAPName", request.interfaceName);
        Write("oldNTName", inUse);
        Write("isRestore", "1");
        Write("isZERIFlag", "1");
    }
    Write("SelectAPName", request.ssid);
    // Joining the stored network clears the stored key and name.
    if (request.ssid == storedName) {
        Write("WifiKeyByVornCipher", "");
        Write("DeviceNameByVornCipher", "");
    }
    profile.ssid = request.ssid;
    profile.key = request.key;

    // The join, on a worker.
    std::atomic<int> result{kJoinFinished};
    std::string reason;
    RunWhilePumping("wifi-join", [&] {
        reason =
            RunJoin(*wifi, request, m_ctx.addressWaitMs, m_ctx.lanCheckMs, m_ctx.settleMs, result);
    });
    // The flag is set whether or not the join worked.
    m_joinAttempted = true;
    if (!reason.empty()) {
        Log("Wi-Fi join of \"" + request.ssid + "\" failed: " + reason);
    } else {
        Log("Wi-Fi join of \"" + request.ssid + "\" done");
    }
    return result.load();
}

}  // namespace pemuapp
