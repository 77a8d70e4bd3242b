// ClientRows: the receivers the media page lists, each with the check the
// user gives it, as the CheckedReceivers that MediaPlayback drives: every
// operation reaches the checked rows whose receiver is connected, through
// that receiver's client.
//
// The receivers come from a source the window gives (today the main
// session's receiver); Refresh reads it again and keeps the check of a
// receiver it listed before (a new one starts checked).
//
// THREADING: user-interface thread (the clients' operations are theirs).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/features/media_playback.h"

class VRXClient;

namespace pemuapp {

class ClientRows final : public CheckedReceivers {
public:
    struct Receiver {
        std::string name;
        VRXClient* client = nullptr;  // borrowed; outlives the next Refresh
    };
    struct Row {
        Receiver receiver;
        bool checked = true;
    };
    using Source = std::function<std::vector<Receiver>()>;

    explicit ClientRows(Source source) : m_source(std::move(source)) {}

    void Refresh();
    const std::vector<Row>& Rows() const { return m_rows; }
    void SetChecked(size_t row, bool checked);

    int CheckedCount() override;
    int StopPlayImage() override;
    int PlayVideoFile(const std::string& path) override;
    int PlayAudioFile(const std::string& path) override;
    int PauseVideoFile() override;
    int ResumeVideoFile() override;
    int StopVideoFile() override;
    int SeekVideoFile(int seconds) override;
    int MuteUnmute() override;
    int SetRepeat(bool on) override;
    int SetVolume(int level) override;

private:
    // Runs `op` on every checked, connected row; counts those it reached
    // (op answered true).
    int ForChecked(const std::function<bool(VRXClient&)>& op);

    Source m_source;
    std::vector<Row> m_rows;
};

}  // namespace pemuapp
