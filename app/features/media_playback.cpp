/*
 * Carries out the media page's operations on the checked receiver rows and keeps the playback
 * state the page reads back: duration, paused, muted, repeat and the knob's position. Before a
 * file may play, ChooseMediaFile checks it with a probe from the factory. PlayMediaFile, pause,
 * seek and stop then drive the rows and set m_tickArmed, and Tick moves the knob once a second
 * while the active session reports media playing.
 */
#include "app/features/media_playback.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/features/feature_host.h"
#include "app/features/message_box.h"
#include "app/session/session_control.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace pemuapp {

MediaPlayback::MediaPlayback(FeatureHost& host, SessionControl& session, CheckedReceivers& rows,
                             ProbeFactory probes)
    : m_host(host), m_session(session), m_rows(rows), m_probes(std::move(probes)) {}

std::string MediaPlayback::Refuse() {
    ShowFeatureMessage(m_host, 65292, 65295);
    return {};
}

std::string MediaPlayback::ChooseMediaFile(const std::string& path) {
    // Cleared first, so an empty, "m4t" or refused file leaves the audio flag false.
    m_audioFile = false;
    if (path.empty()) {
        return {};
    }
    const std::string ext = MediaExtension(path);
    if (ext == "m4t") {
        return {};
    }
    const bool audio = ext == "mp3" || ext == "wma" || ext == "wav";
    const bool container = ext == "mov" || ext == "mp4";
    std::unique_ptr<MediaFacts> probe = m_probes ? m_probes() : nullptr;
    // For mp3, wma, wav, mov and mp4, the duration stays 0 and the video codec is never checked.
    // The page then shows no time and the tick is not armed.
    if (audio || container) {
        m_audioFile = audio;
        m_duration = 0;
        // A file the library cannot read, or reads as no format it knows
        // (a text renamed .mp4), is no media file whatever its name says.
        if (probe && (!probe->Open(path) || probe->Get(MediaStream::kGeneral, "Format").empty() ||
                      IsMediaEncrypted(*probe) || !IsAudioCodecListSupported(*probe))) {
            m_audioFile = false;
            return Refuse();
        }
        return path;
    }
    if (!probe) {
        return path;  // without the library every file goes unchecked
    }
    if (!probe->Open(path) || !IsVideoCodecSupported(*probe) ||
        !IsAudioCodecListSupported(*probe) || IsMediaEncrypted(*probe)) {
        return Refuse();
    }
    // The play time is divided by 1000 into whole seconds and capped at INT32_MAX.
    m_duration = static_cast<int>(std::min<int64_t>(GetMediaPlayTime(*probe) / 1000, INT32_MAX));
    return path;
}

std::string MediaPlayback::ChooseTypedFile(const std::string& path) {
    // "m4t" keeps its silent refusal, there or not.
    std::error_code error;
    if (MediaExtension(path) != "m4t" && !std::filesystem::is_regular_file(path, error)) {
        m_audioFile = false;
        ShowFeatureMessage(m_host, 65292, kMsgMediaFileMissing);
        return {};
    }
    return ChooseMediaFile(path);
}

bool MediaPlayback::CheckReceiverSelection() {
    // A count of 0 gets one warning; any other count outside 1 to 4 gets another.
    const int n = m_rows.CheckedCount();
    if (n >= 1 && n <= 4) {
        return true;
    }
    ShowFeatureMessage(m_host, 65292, n == 0 ? 65338 : 65337);
    return false;
}

bool MediaPlayback::MediaPlaying() {
    VRXClient* client = m_session.ActiveClient();
    return client && client->GetStatus() == kVrxMediaPlaying;
}

bool MediaPlayback::PlayMediaFile(const std::string& path) {
    // The screen gives way to the file: the session stops its own
    // projection, the other checked receivers theirs.
    if (VRXClient* client = m_session.ActiveClient();
        client && client->GetStatus() == kVrxProjecting) {
        m_session.StopProjection();
    }
    m_rows.StopPlayImage();
    if (MediaPlaying()) {
        m_position = 0.0f;
    }
    m_progressRunning = false;
    m_playing = true;
    // Returns how many rows started; if none did, m_playing goes back to false and the tick state
    // is left as it was.
    const int started = m_audioFile ? m_rows.PlayAudioFile(path) : m_rows.PlayVideoFile(path);
    if (started <= 0) {
        m_playing = false;
        return false;
    }
    m_progressRunning = true;
    m_tickArmed = m_duration > 0;
    // Repeat is applied again with each new play, so the stored setting carries over to the next
    // file.
    if (m_repeat) {
        m_rows.SetRepeat(true);
    }
    m_paused = false;
    return true;
}

void MediaPlayback::Tick() {
    if (!MediaPlaying()) {
        m_position = 0.0f;
        m_tickArmed = false;
        return;
    }
    if (m_progressRunning && m_duration > 0 && m_position < kSliderTickLimit) {
        // Each tick adds 194 / duration pixels and stops at 188. A 97-second file moves 2 pixels
        // per tick.
        m_position =
            std::min(m_position + kSliderWidth / static_cast<float>(m_duration), kSliderTickLimit);
    }
}

float MediaPlayback::GetSliderPosition() const {
    return std::clamp(m_position, 0.0f, kSliderWidth);
}

void MediaPlayback::OnSliderMoved(float x) {
    if (MediaPlaying()) {
        m_position = std::clamp(x, 0.0f, kSliderWidth);
    }
}

void MediaPlayback::SeekMediaFile(float x) {
    if (m_duration <= 0) {
        return;  // nothing to convert the knob into
    }
    // With the knob let go at 97 on a 600-second file, the seek goes to 97 × 600 / 194 = 300
    // seconds.
    const double seconds = static_cast<double>(std::clamp(x, 0.0f, kSliderWidth)) * m_duration /
                           static_cast<double>(kSliderWidth);
    m_rows.SeekVideoFile(static_cast<int>(seconds));
    // The receivers play on from the new place, and so does the knob, every
    // second while the file plays.
    m_tickArmed = MediaPlaying() && !m_paused;
}

bool MediaPlayback::TogglePauseMedia() {
    const int reached = m_paused ? m_rows.ResumeVideoFile() : m_rows.PauseVideoFile();
    if (reached <= 0) {
        return false;
    }
    m_paused = !m_paused;
    m_tickArmed = MediaPlaying() && m_duration > 0;
    return true;
}

bool MediaPlayback::StopMedia() {
    m_tickArmed = false;
    m_position = 0.0f;
    m_playing = false;
    m_paused = false;
    return m_rows.StopVideoFile() > 0;
}

void MediaPlayback::ToggleMediaMute() {
    m_muted = !m_muted;
    // If no row took the toggle, it is reversed, so m_muted matches what the receivers did.
    if (m_rows.MuteUnmute() <= 0) {
        m_muted = !m_muted;
    }
}

void MediaPlayback::ToggleMediaRepeat() {
    m_repeat = !m_repeat;
    m_rows.SetRepeat(m_repeat);
}

void MediaPlayback::SetMediaVolume(int level) {
    m_volume = level;
    m_rows.SetVolume(level);
}

}  // namespace pemuapp
