#include "app/features/client_rows.h"

#include "platform/wide_text.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace pemuapp {

void ClientRows::Refresh() {
    std::vector<Row> rows;
    for (const Receiver& r : m_source ? m_source() : std::vector<Receiver>{}) {
        Row row{r, true};
        for (const Row& old : m_rows) {
            if (old.receiver.client == r.client) {
                row.checked = old.checked;
            }
        }
        rows.push_back(row);
    }
    m_rows = std::move(rows);
}

void ClientRows::SetChecked(size_t row, bool checked) {
    if (row < m_rows.size()) {
        m_rows[row].checked = checked;
    }
}

int ClientRows::ForChecked(const std::function<bool(VRXClient&)>& op) {
    int reached = 0;
    for (const Row& row : m_rows) {
        VRXClient* client = row.receiver.client;
        if (row.checked && client && client->GetStatus() != kVrxDisconnected && op(*client)) {
            ++reached;
        }
    }
    return reached;
}

int ClientRows::CheckedCount() {
    int n = 0;
    for (const Row& row : m_rows) {
        n += row.checked ? 1 : 0;
    }
    return n;
}

int ClientRows::StopPlayImage() {
    return ForChecked(
        [](VRXClient& c) { return c.GetStatus() == kVrxProjecting && c.StopPlayImage() >= 0; });
}

int ClientRows::PlayVideoFile(const std::string& path) {
    const std::wstring wide = platform::Utf8ToWide(path);
    return ForChecked([&](VRXClient& c) { return c.PlayVideoFileW(wide, false, 0) >= 0; });
}

int ClientRows::PlayAudioFile(const std::string& path) {
    const std::wstring wide = platform::Utf8ToWide(path);
    return ForChecked([&](VRXClient& c) { return c.PlayAudioFileW(wide, false) >= 0; });
}

int ClientRows::PauseVideoFile() {
    return ForChecked([](VRXClient& c) {
        return c.GetStatus() == kVrxMediaPlaying && c.PauseResumeVideoFile() >= 0;
    });
}

int ClientRows::ResumeVideoFile() {
    return ForChecked([](VRXClient& c) {
        return c.GetStatus() == kVrxMediaPaused && c.PauseResumeVideoFile() >= 0;
    });
}

int ClientRows::StopVideoFile() {
    return ForChecked([](VRXClient& c) { return c.StopVideoFile() > 0; });
}

int ClientRows::SeekVideoFile(int seconds) {
    return ForChecked(
        [&](VRXClient& c) { return IsMediaState(c.GetStatus()) && c.SeekVideoFile(seconds) >= 0; });
}

int ClientRows::MuteUnmute() {
    return ForChecked([](VRXClient& c) { return c.MuteUnmuteVolume() >= 0; });
}

int ClientRows::SetRepeat(bool on) {
    return ForChecked([&](VRXClient& c) {
        c.SetVideoFileRepeat(on);
        return true;
    });
}

int ClientRows::SetVolume(int level) {
    return ForChecked([&](VRXClient& c) { return c.SetVolLevel(level) >= 0; });
}

}  // namespace pemuapp
