/*
 * Builds and drives the media window. Three tables hold each labelled control's id, place and
 * English text: Create makes the controls from them, and RereadTexts and MediaPageTexts walk the
 * same tables, so every translated text stays in step. Show reads the receiver rows, the buttons
 * and the progress from ClientRows and MediaPlayback before it shows the window. OnMessage sends
 * paint, timer, close and command messages to handlers that call MediaPlayback and then show its
 * state again. The one-second progress timer runs only while MediaPlayback reports its tick armed,
 * and m_timerArmed records whether the window has the timer set.
 */
#include "app/features/media_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/features/client_rows.h"
#include "app/features/media_playback.h"
#include "platform/controls/button.h"
#include "platform/controls/control_notices.h"
#include "platform/controls/edit.h"
#include "platform/controls/static_control.h"
#include "platform/controls/trackbar.h"
#include "platform/draw/surface.h"
#include "platform/window/window_manager.h"
#include "platform/window/window_options.h"
#include "platform/window/window_placement.h"

namespace pemuapp {
namespace {

using platform::Rect;

// Ids used only for the labels. They lie between the header's control ids (1101 to 1110) and the
// first receiver check (1120), so no two controls share an id.
constexpr uint32_t kPathLabel = 1111, kReceiversLabel = 1112, kPositionLabel = 1113,
                   kVolumeLabel = 1114;
// One check per receiver row, ids 1120 to 1123; rows after the fourth get no check.
constexpr int kMaxReceiverRows = 4;
// Create sets the volume slider to 0..138 and starts it at 138, the top.
constexpr int kVolumeTravel = 138;  // the volume slider's range, as the settings' Volume

// Each control: id, place, English text (empty: none).
struct MediaControlPlace {
    uint32_t id;
    Rect rect;
    // The English text; it is translated each time it is set on a control.
    const char* text;
};

// Layout, top to bottom: the path label at y 10, the path box and Open at 30, the receivers label
// at 64, the receiver checks from 84, then the buttons at 176 and the sliders below them.
constexpr MediaControlPlace kMediaLabels[] = {
    {kPathLabel, Rect::FromXywh(12, 10, 356, 18), "Media file:"},
    {kReceiversLabel, Rect::FromXywh(12, 64, 356, 18), "Receivers:"},
    {kPositionLabel, Rect::FromXywh(12, 210, 70, 22), "Position"},
    {kVolumeLabel, Rect::FromXywh(12, 246, 70, 22), "Volume"},
};
constexpr MediaControlPlace kMediaButtons[] = {
    {kMediaOpenButton, Rect::FromXywh(296, 30, 72, 24), "Open"},
    {kMediaPlayButton, Rect::FromXywh(12, 176, 72, 24), "Play"},
    {kMediaPauseButton, Rect::FromXywh(90, 176, 72, 24), "Pause"},
    {kMediaStopButton, Rect::FromXywh(168, 176, 72, 24), "Stop"},
};
constexpr MediaControlPlace kMediaChecks[] = {
    {kMediaMuteCheck, Rect::FromXywh(250, 170, 118, 18), "Mute"},
    {kMediaRepeatCheck, Rect::FromXywh(250, 190, 118, 18), "Repeat"},
};

// The tables of the controls that carry a text.
using ControlTable = std::span<const MediaControlPlace>;
// Only controls with a fixed English text are listed. The path box, the sliders, the time text and
// the receiver checks get their text from data, not from the translator.
constexpr ControlTable kTextTables[] = {kMediaLabels, kMediaButtons, kMediaChecks};
constexpr const char* kPageTitle = "Media";

// Rows are 20 pixels apart. Row 3 starts at y 144 and ends at 162, above the buttons at 176.
Rect ReceiverCheckRect(int row) {
    return Rect::FromXywh(24, 84 + 20 * row, 344, 18);
}

}  // namespace

// The title comes first, then the labels, the buttons and the checks in table order: 1 + 4 + 4 + 2
// = 11 texts.
std::vector<std::string_view> MediaPageTexts() {
    std::vector<std::string_view> texts = {kPageTitle};
    for (const ControlTable table : kTextTables) {
        for (const MediaControlPlace& p : table) {
            texts.push_back(p.text);
        }
    }
    return texts;
}

// Negative input counts as 0 and shows "0:00". 125 gives "2:05", and 3725 gives "1:02:05" (3725 /
// 3600 = 1, 3725 / 60 % 60 = 2, 3725 % 60 = 5).
std::string MediaClockText(int seconds) {
    seconds = std::max(seconds, 0);
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    }
    return text;
}

MediaPage::MediaPage(platform::WindowManager& wm, MediaPlayback& media, ClientRows& rows)
    : m_wm(wm), m_media(media), m_rows(rows) {}

// The language subscription is dropped first, before the controls its callback touches. The
// controls go before the window, and the window is destroyed only if it is still alive.
MediaPage::~MediaPage() {
    m_languageWatch.Reset();
    m_controls.reset();
    if (m_wm.IsAlive(m_window)) {
        m_wm.Destroy(m_window);
    }
}

// Null until Create has made the control set.
platform::Trackbar* MediaPage::Slider(uint32_t id) const {
    return m_controls ? m_controls->Get<platform::Trackbar>(id) : nullptr;
}

platform::Button* MediaPage::ButtonOf(uint32_t id) const {
    return m_controls ? m_controls->Get<platform::Button>(id) : nullptr;
}

Rect MediaPage::Place(platform::WindowId owner) const {
    // Beside the main window, clear of its buttons; centred without one.
    const Rect screen = m_wm.WorkArea();
    if (const std::optional<Rect> ownerRect = m_wm.GetRect(owner)) {
        return platform::PlaceFramedBeside(*ownerRect, kMediaPageWidth, kMediaPageHeight, screen);
    }
    // Centred in the work area. For a 1920 × 1040 area at the origin, the page goes to (770, 370).
    return Rect::FromXywh(screen.left + (screen.Width() - kMediaPageWidth) / 2,
                          screen.top + (screen.Height() - kMediaPageHeight) / 2, kMediaPageWidth,
                          kMediaPageHeight);
}

// Creates the framed window first; without it no controls are made and the call returns false.
bool MediaPage::Create(platform::WindowId owner) {
    platform::WindowOptions o = platform::DialogWindowOptions(owner, Place(owner), this);
    o.className = kMediaPageClass;
    o.framed = true;  // a title bar to move it by, and a close button
    o.title = appres::Translator::Translate(std::string_view(kPageTitle));
    m_window = m_wm.Create(o);
    if (!m_window) {
        return false;
    }
    m_controls = std::make_unique<platform::ControlSet>(m_wm, m_window);
    for (const MediaControlPlace& p : kMediaLabels) {
        m_controls->Add(std::make_unique<platform::Static>(),
                        {p.id, p.rect, true, true, appres::Translator::Translate(p.text)});
    }
    m_controls->Add(std::make_unique<platform::Edit>(),
                    {kMediaPathEdit, Rect::FromXywh(12, 30, 278, 24), true, true, {}});
    for (const MediaControlPlace& p : kMediaButtons) {
        m_controls->Add(std::make_unique<platform::Button>(),
                        {p.id, p.rect, true, true, appres::Translator::Translate(p.text)});
    }
    for (const MediaControlPlace& p : kMediaChecks) {
        m_controls->Add(std::make_unique<platform::Button>(platform::ButtonStyle::kAutoCheck),
                        {p.id, p.rect, true, true, appres::Translator::Translate(p.text)});
    }
    // Unlike every other control, the receiver checks are added with their first flag off.
    // FillReceivers later shows only the checks that have a row.
    for (int row = 0; row < kMaxReceiverRows; ++row) {
        m_controls->Add(std::make_unique<platform::Button>(platform::ButtonStyle::kAutoCheck),
                        {kMediaFirstReceiverCheck + static_cast<uint32_t>(row),
                         ReceiverCheckRect(row),
                         false,
                         true,
                         {}});
    }
    if (auto* position = m_controls->Add(
            std::make_unique<platform::Trackbar>(),
            {kMediaPositionSlider, Rect::FromXywh(84, 206, 208, 30), true, true, {}})) {
        // The position slider's range is the knob's 0 to 194 pixels, the same scale as
        // MediaPlayback's position.
        position->SetRange(0, static_cast<int>(kSliderWidth));
    }
    m_controls->Add(std::make_unique<platform::Static>(),
                    {kMediaTimeText, Rect::FromXywh(296, 210, 76, 22), true, true, {}});
    if (auto* volume = m_controls->Add(
            std::make_unique<platform::Trackbar>(),
            {kMediaVolumeSlider, Rect::FromXywh(84, 242, 208, 30), true, true, {}})) {
        volume->SetRange(0, kVolumeTravel);
        volume->SetPos(kVolumeTravel);
    }
    // The callback captures this; the destructor resets the subscription before the page goes.
    m_languageWatch = appres::Translator::OnLanguageChanged([this] { RereadTexts(); });
    return true;
}

// The first call creates the window. Later calls move it only while it is hidden, so a visible
// page the user has moved stays where it is.
bool MediaPage::Show(platform::WindowId owner) {
    if (!m_window) {
        if (!Create(owner)) {
            return false;
        }
    } else if (!m_wm.IsVisible(m_window)) {
        // The main window may have moved since the page was last shown.
        m_wm.Move(m_window, Place(owner));
    }
    // Receiver rows, buttons and progress are read again first, so a page that was hidden never
    // shows stale state.
    FillReceivers();
    ShowButtons();
    ShowProgress();
    m_wm.Show(m_window, true);
    m_wm.Raise(m_window);
    // The path box takes what is typed as soon as the page shows, unless
    // the keyboard is in the page already (it was shown before).
    if (!HasKeyboard()) {
        FocusPath();
    }
    return true;
}

// True when the focused window is this page or any control inside it.
bool MediaPage::HasKeyboard() const {
    const platform::WindowId focus = m_wm.Focus();
    return focus && m_wm.TopLevelOf(focus) == m_window;
}

void MediaPage::FocusPath() {
    if (auto* edit = m_controls ? m_controls->Get<platform::Edit>(kMediaPathEdit) : nullptr) {
        edit->SetFocus();
        // Selects the whole path, so that the next keystrokes replace it.
        edit->SetSelection(0, std::numeric_limits<size_t>::max());
    }
}

void MediaPage::TakeKeyboardBack() {
    // A message box belongs to the main window, which has the keyboard once
    // the box ends: the page the user works in takes it back, in the path
    // box, so that the path can be mended or typed again at once.
    if (m_wm.IsVisible(m_window) && !HasKeyboard()) {
        m_wm.Raise(m_window);
        FocusPath();
    }
}

// Does nothing before Create or after the window is gone.
void MediaPage::RereadTexts() {
    if (!m_controls || !m_wm.IsAlive(m_window)) {
        return;
    }
    m_wm.SetTitle(m_window, appres::Translator::Translate(std::string_view(kPageTitle)));
    for (const ControlTable table : kTextTables) {
        for (const MediaControlPlace& p : table) {
            if (platform::Control* c = m_controls->Find(p.id)) {
                c->SetText(appres::Translator::Translate(p.text));
            }
        }
    }
    Redraw();
}

void MediaPage::RereadReceivers() {
    if (m_controls && m_wm.IsAlive(m_window)) {
        FillReceivers();
        Redraw();
    }
}

void MediaPage::FillReceivers() {
    // The rows are refreshed first. Row i then fills check 1120 + i with the receiver's name and
    // tick state. With two rows, checks 1120 and 1121 are shown and 1122 and 1123 are hidden.
    m_rows.Refresh();
    const auto& rows = m_rows.Rows();
    for (int row = 0; row < kMaxReceiverRows; ++row) {
        platform::Button* check = ButtonOf(kMediaFirstReceiverCheck + static_cast<uint32_t>(row));
        if (!check) {
            continue;
        }
        const bool shown = static_cast<size_t>(row) < rows.size();
        if (shown) {
            check->SetText(rows[static_cast<size_t>(row)].receiver.name);
            check->SetCheck(rows[static_cast<size_t>(row)].checked);
        }
        check->Show(shown);
    }
}

void MediaPage::ShowButtons() {
    // While playback is paused, the button reads "Resume" and a click resumes.
    if (platform::Button* b = ButtonOf(kMediaPauseButton)) {
        b->SetText(
            appres::Translator::Translate(std::string_view(m_media.Paused() ? "Resume" : "Pause")));
    }
    // Both checks are set from the playback's state. A mute the receivers did not take, which
    // MediaPlayback reverses, springs back here.
    if (platform::Button* b = ButtonOf(kMediaMuteCheck)) {
        b->SetCheck(m_media.Muted());
    }
    if (platform::Button* b = ButtonOf(kMediaRepeatCheck)) {
        b->SetCheck(m_media.Repeat());
    }
}

void MediaPage::ShowProgress() {
    const float position = m_media.GetSliderPosition();
    if (platform::Trackbar* slider = Slider(kMediaPositionSlider)) {
        slider->SetPos(static_cast<int>(std::lround(position)));
    }
    const int duration = m_media.Duration();
    if (platform::Control* text = m_controls ? m_controls->Find(kMediaTimeText) : nullptr) {
        // Elapsed seconds are position × duration / 194. With a 388-second file and the knob at
        // 97, elapsed is 194 and the text reads "3:14 / 6:28". With no known duration, the text is
        // empty.
        const int elapsed =
            static_cast<int>(std::lround(position * static_cast<float>(duration) / kSliderWidth));
        text->SetText(duration > 0 ? MediaClockText(elapsed) + " / " + MediaClockText(duration)
                                   : std::string());
    }
}

void MediaPage::Redraw() {
    if (m_wm.IsAlive(m_window)) {
        m_wm.Invalidate(m_window);
    }
}

// An empty path box hands an empty path to ChooseTypedFile. m_chosen is empty whenever the file is
// refused.
void MediaPage::OnOpen() {
    platform::Edit* edit = m_controls ? m_controls->Get<platform::Edit>(kMediaPathEdit) : nullptr;
    m_chosen = m_media.ChooseTypedFile(edit ? edit->Text() : std::string());
    ShowProgress();
    // Any refusal message took the keyboard to the main window; this brings it back to the path
    // box.
    TakeKeyboardBack();
}

void MediaPage::OnPlay() {
    // The file is the one the path box shows now, checked again: a path
    // corrected after a Play is the one played.
    OnOpen();
    if (m_chosen.empty()) {
        return;
    }
    // Only the receivers there now: one that went away is no longer ticked.
    FillReceivers();
    if (!m_media.CheckReceiverSelection()) {
        TakeKeyboardBack();
        return;
    }
    // The timer is set only when a row started playing and the duration is known. If SetTimer
    // fails, m_timerArmed stays false.
    if (m_media.PlayMediaFile(m_chosen) && m_media.TickArmed()) {
        m_timerArmed = m_wm.SetTimer(m_window, kMediaProgressTimer, 1000);
    }
    ShowButtons();
    ShowProgress();
}

void MediaPage::OnPause() {
    m_media.TogglePauseMedia();
    // Keeps the timer in step with the playback's tick flag after the pause or resume, in either
    // direction.
    if (m_timerArmed && !m_media.TickArmed()) {
        m_wm.KillTimer(m_window, kMediaProgressTimer);
        m_timerArmed = false;
    } else if (!m_timerArmed && m_media.TickArmed()) {
        m_timerArmed = m_wm.SetTimer(m_window, kMediaProgressTimer, 1000);
    }
    ShowButtons();
}

void MediaPage::OnStop() {
    m_media.StopMedia();
    if (m_timerArmed) {
        m_wm.KillTimer(m_window, kMediaProgressTimer);
        m_timerArmed = false;
    }
    ShowButtons();
    // After StopMedia the position is 0, so the knob returns to the start and the time text
    // updates.
    ShowProgress();
}

void MediaPage::OnPositionSlider(int64_t notice, int position) {
    if (notice == platform::kTbThumbTrack) {
        // Dragged: the knob follows; the tick waits until it is let go.
        m_media.OnSliderMoved(static_cast<float>(position));
        return;
    }
    if (notice == platform::kTbEndTrack) {
        return;  // the move itself came first
    }
    // Any other notice, such as a click on the track, a key or the thumb's final position, moves
    // the knob and seeks.
    m_media.OnSliderMoved(static_cast<float>(position));
    m_media.SeekMediaFile(static_cast<float>(position));
    // The timer is killed and set again, so the next tick comes a full second after the seek.
    if (m_timerArmed) {
        m_wm.KillTimer(m_window, kMediaProgressTimer);
        m_timerArmed = false;
    }
    // The receivers play on from the new place: the tick follows them again.
    if (m_media.Playing() && !m_media.Paused() && m_media.Duration() > 0) {
        m_timerArmed = m_wm.SetTimer(m_window, kMediaProgressTimer, 1000);
    }
    ShowProgress();
}

void MediaPage::OnTimer() {
    m_media.Tick();
    // Once the session no longer reports media playing, Tick resets the position to 0 and disarms,
    // and the timer stops here too.
    if (!m_media.TickArmed() && m_timerArmed) {
        m_wm.KillTimer(m_window, kMediaProgressTimer);
        m_timerArmed = false;
    }
    ShowProgress();
}

int64_t MediaPage::OnMessage(platform::WindowId self, const platform::Message& msg) {
    // Messages for any other window get the default handling.
    if (self != m_window) {
        return kDefault;
    }
    switch (msg.kind) {
        case platform::MessageKind::kPaint: {
            if (m_controls) {
                // The surface reaches the rect's right and bottom edges, so the rect's own
                // coordinates fall inside it.
                if (auto surface = platform::Surface::Create(msg.rect.right, msg.rect.bottom)) {
                    surface->Clear(platform::Argb(0xFFF0F0F0));
                    m_controls->Present(*surface, msg.rect);
                }
            }
            return 0;
        }
        case platform::MessageKind::kTimer:
            // A timer with any other code is swallowed without effect.
            if (msg.code == kMediaProgressTimer) {
                OnTimer();
            }
            return 0;
        case platform::MessageKind::kClose:
            // Hidden, not ended: the file plays on and the page comes back.
            m_wm.Show(m_window, false);
            return 0;
        case platform::MessageKind::kCommand: {
            const uint32_t id = static_cast<uint32_t>(msg.code);
            const bool clicked = msg.param == platform::kBnClicked;
            // A receiver check, on any notice: its auto-toggled state is copied to row id − 1120,
            // so id 1122 writes row 2.
            if (id >= kMediaFirstReceiverCheck &&
                id < kMediaFirstReceiverCheck + static_cast<uint32_t>(kMaxReceiverRows)) {
                if (platform::Button* check = ButtonOf(id)) {
                    m_rows.SetChecked(id - kMediaFirstReceiverCheck, check->IsChecked());
                }
                return 0;
            }
            switch (id) {
                case kMediaOpenButton:
                    if (clicked) {
                        OnOpen();
                    }
                    return 0;
                case kMediaPlayButton:
                    if (clicked) {
                        OnPlay();
                    }
                    return 0;
                case kMediaPauseButton:
                    if (clicked) {
                        OnPause();
                    }
                    return 0;
                case kMediaStopButton:
                    if (clicked) {
                        OnStop();
                    }
                    return 0;
                // Acts on any notice from the check, not only clicks.
                case kMediaMuteCheck:
                    m_media.ToggleMediaMute();
                    ShowButtons();
                    return 0;
                case kMediaRepeatCheck:
                    m_media.ToggleMediaRepeat();
                    ShowButtons();
                    return 0;
                case kMediaPositionSlider:
                    OnPositionSlider(msg.param, static_cast<int>(msg.param2));
                    return 0;
                case kMediaVolumeSlider:
                    // Nothing is sent while the knob is dragged or at the end-of-drag notice; any
                    // other notice sets the volume to the slider's position.
                    if (msg.param != platform::kTbThumbTrack &&
                        msg.param != platform::kTbEndTrack) {
                        m_media.SetMediaVolume(static_cast<int>(msg.param2));
                    }
                    return 0;
                // Enter in the path box reaches the page as this command and plays the typed file.
                case platform::kCommandOk:
                    OnPlay();  // Enter in the path box
                    return 0;
                // Escape hides the page, as the close button does; playback goes on.
                case platform::kCommandCancel:
                    m_wm.Show(m_window, false);
                    return 0;
                default:
                    return kDefault;
            }
        }
        default:
            return kDefault;
    }
}

}  // namespace pemuapp
