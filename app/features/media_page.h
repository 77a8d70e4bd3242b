// MediaPage: the window from which the user streams a local video or audio
// file to the receivers checked on it: the file's path with "Open" (the
// file's checks), a check per receiver, "Play", "Pause", "Stop", "Mute" and
// "Repeat", the position slider (0 to 194: dragged it follows, let go it
// seeks) with the elapsed and whole time beside it, and the volume slider
// (0 to 138). A one-second timer moves the position while a file plays.
//
// Every operation is MediaPlayback's, on the rows of ClientRows; the page
// only shows their state. The page opens beside the main window, in a frame
// of the window manager's (its title and a close button); closing it, or
// Escape, hides it: playback goes on.
//
// THREADING: user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/res/translator.h"
#include "platform/controls/control_set.h"
#include "platform/draw/geometry.h"
#include "platform/window/window_handler.h"
#include "platform/window/window_id.h"

namespace platform {
class WindowManager;
class Trackbar;
class Button;
class Edit;
}  // namespace platform

namespace pemuapp {

class ClientRows;
class MediaPlayback;

// The page's window class and its controls' ids.
inline constexpr const char* kMediaPageClass = "PEMU_MEDIA";
inline constexpr uint32_t kMediaPathEdit = 1101;
inline constexpr uint32_t kMediaOpenButton = 1102;
inline constexpr uint32_t kMediaPlayButton = 1103;
inline constexpr uint32_t kMediaPauseButton = 1104;
inline constexpr uint32_t kMediaStopButton = 1105;
inline constexpr uint32_t kMediaMuteCheck = 1106;
inline constexpr uint32_t kMediaRepeatCheck = 1107;
inline constexpr uint32_t kMediaPositionSlider = 1108;
inline constexpr uint32_t kMediaTimeText = 1109;
inline constexpr uint32_t kMediaVolumeSlider = 1110;
inline constexpr uint32_t kMediaFirstReceiverCheck = 1120;  // one per receiver, at most 4
inline constexpr uint32_t kMediaProgressTimer = 168;
inline constexpr int kMediaPageWidth = 380, kMediaPageHeight = 300;

class MediaPage final : public platform::WindowHandler {
public:
    MediaPage(platform::WindowManager& wm, MediaPlayback& media, ClientRows& rows);
    ~MediaPage() override;
    MediaPage(const MediaPage&) = delete;
    MediaPage& operator=(const MediaPage&) = delete;

    // Shows the page beside `owner` (made on the first call); the receiver
    // checks are read again. False when the window cannot be made.
    bool Show(platform::WindowId owner);
    platform::WindowId Window() const { return m_window; }
    platform::ControlSet* Controls() { return m_controls.get(); }

    int64_t OnMessage(platform::WindowId self, const platform::Message& msg) override;

    // The texts in the language now chosen (runs on every change).
    void RereadTexts();
    // The receivers listed again, when they change (one logged in or gone).
    void RereadReceivers();

private:
    bool Create(platform::WindowId owner);
    // Where the page goes: beside `owner` within the screen.
    platform::Rect Place(platform::WindowId owner) const;
    void FillReceivers();
    bool HasKeyboard() const;
    // The keyboard to the path box, its text selected.
    void FocusPath();
    // The keyboard back in the page after a message box it caused.
    void TakeKeyboardBack();
    void OnOpen();
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnPositionSlider(int64_t notice, int position);
    void OnTimer();
    // The position slider and the time text from the playback's state.
    void ShowProgress();
    void ShowButtons();
    void Redraw();
    platform::Trackbar* Slider(uint32_t id) const;
    platform::Button* ButtonOf(uint32_t id) const;

    platform::WindowManager& m_wm;
    MediaPlayback& m_media;
    ClientRows& m_rows;
    platform::WindowId m_window;
    std::unique_ptr<platform::ControlSet> m_controls;
    std::string m_chosen;  // the file that passed its checks
    bool m_timerArmed = false;
    appres::Translator::Subscription m_languageWatch;
};

// "m:ss" of whole seconds (hours add "h:" before, minutes then two digits).
std::string MediaClockText(int seconds);
// The English texts of the page's title and of its labels, buttons and
// checks, as the page hands them to the translator.
std::vector<std::string_view> MediaPageTexts();

}  // namespace pemuapp
