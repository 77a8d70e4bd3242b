/*
 * Builds and runs a modal dialog that edits a horizontal and a vertical offset held by m_dialog,
 * each through a slider paired with a three-character edit. Create looks up template 199, places
 * the window beside its owner or centred in the work area, builds the template's controls, then
 * moves them, sets their fonts and seeds sliders and edits from m_dialog. Run creates the window
 * and runs the modal loop, and OnMessage routes slider moves, edit changes and OK to the handlers.
 * The vertical slider is inverted: its position is Maximum() minus the offset, and every handler
 * converts in both directions.
 */
#include "ui/dialogs/tv_expand_window.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/res/dialog_templates.h"
#include "app/res/translator.h"
#include "platform/controls/control_notices.h"
#include "platform/controls/edit.h"
#include "platform/controls/trackbar.h"
#include "platform/window/window_limits.h"
#include "platform/window/window_manager.h"
#include "platform/window/window_placement.h"
#include "ui/dialogs/ctv_expand_dlg.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/widgets/template_controls.h"

namespace ui {
namespace {

// Create and RereadTexts both look up this template, so the retranslated texts come from the same
// entries that built the controls.
constexpr uint32_t kTemplateId = 199;
// Arial 7.5 and 8.5 point at 96 dots per inch.
constexpr int kSmallFontPixels = 10;
constexpr int kTextFontPixels = 11;
// Tick spacing on both sliders, in slider units.
constexpr int kTickFrequency = 50;

// A control id and its client-area rectangle; Create skips ids the template did not build, because
// each lookup goes through Find.
struct Place {
    uint32_t id;
    platform::Rect rect;
};

// Where each control lies in the client area.
constexpr Place kPlaces[] = {
    {178, platform::Rect::FromXywh(7, 7, 406, 280)},
    {196, platform::Rect::FromXywh(39, 23, 252, 159)},
    {181, platform::Rect::FromXywh(33, 185, 264, 28)},
    {182, platform::Rect::FromXywh(296, 43, 28, 142)},
    {1004, platform::Rect::FromXywh(297, 23, 33, 20)},
    {1005, platform::Rect::FromXywh(297, 193, 33, 20)},
    // The labels take the room up to the group's frame: a long word of a
    // translation stays whole on its line.
    {179, platform::Rect::FromXywh(337, 20, 72, 50)},
    {180, platform::Rect::FromXywh(337, 190, 72, 50)},
    {183, platform::Rect::FromXywh(40, 232, 365, 55)},
    {1, platform::Rect::FromXywh(259, 294, 73, 21)},
    {2, platform::Rect::FromXywh(340, 294, 73, 21)},
};

// Controls given 10-pixel Arial; as with kPlaces, ids the template lacks are skipped.
constexpr uint32_t kSmallFontIds[] = {179, 180, 195, 194, 193, 192, 191,
                                      190, 189, 188, 187, 186, 185, 184};
// Controls given 11-pixel Arial, including ids 1 and 2, which kPlaces puts on the bottom row.
constexpr uint32_t kTextFontIds[] = {1004, 1005, 183, 1, 2};

}  // namespace

// The language watch is reset first so that RereadTexts cannot run once the controls are gone, and
// the controls are dropped before their window. The window is destroyed only if the current
// manager is still the one that created it and the window is still alive.
TvExpandWindow::~TvExpandWindow() {
    m_languageWatch.Reset();
    m_controls.reset();
    if (m_wm && platform::WindowManager::Current() == m_wm && m_wm->IsAlive(m_window)) {
        m_wm->Destroy(m_window);
    }
}

// These lookups return null before Create has built the controls, and every caller checks for
// that.
platform::Trackbar* TvExpandWindow::HorizontalSlider() const {
    return m_controls ? m_controls->Get<platform::Trackbar>(kTvHorizontalSlider) : nullptr;
}
platform::Trackbar* TvExpandWindow::VerticalSlider() const {
    return m_controls ? m_controls->Get<platform::Trackbar>(kTvVerticalSlider) : nullptr;
}
platform::Edit* TvExpandWindow::HorizontalEdit() const {
    return m_controls ? m_controls->Get<platform::Edit>(kTvHorizontalEdit) : nullptr;
}
platform::Edit* TvExpandWindow::VerticalEdit() const {
    return m_controls ? m_controls->Get<platform::Edit>(kTvVerticalEdit) : nullptr;
}

// Returns false without a window when there is no manager, the call is not on the UI thread, or
// the template is missing; m_wm is still recorded in those cases.
bool TvExpandWindow::Create() {
    m_wm = platform::WindowManager::Current();
    const appres::DialogTemplate* t = appres::DialogTemplates::Find(kTemplateId);
    if (!m_wm || !m_wm->IsUiThread() || !t) {
        return false;
    }
    const platform::Rect screen = m_wm->WorkArea();
    // Owned by the window it serves, like every dialog: kept above it, and
    // a press on it brings this dialog up.
    platform::WindowId owner = m_dialog.OwnerWindow();
    // An owner that no longer exists is dropped, so the dialog is created unowned rather than tied
    // to a dead id.
    if (owner && !m_wm->IsAlive(owner)) {
        owner = {};
    }
    // Beside that window within the screen, else centred.
    platform::Rect place = platform::Rect::FromXywh(
        screen.left + (screen.Width() - t->size.width) / 2,
        screen.top + (screen.Height() - t->size.height) / 2, t->size.width, t->size.height);
    // The centred place stands unless the manager reports a rectangle for the owner. For example,
    // a 1920 by 1040 work area and a 420 by 330 template centre at 750, 355.
    if (const std::optional<platform::Rect> ownerRect = m_wm->GetRect(owner)) {
        place = platform::PlaceFramedBeside(*ownerRect, t->size.width, t->size.height, screen);
    }
    platform::WindowOptions o = platform::DialogWindowOptions(owner, place, this);
    o.framed = true;  // a title bar to move it by, and a close button
    o.title = appres::Translator::LoadString(65343);
    m_window = m_wm->Create(o);
    if (!m_window) {
        return false;
    }
    // The control set is bound to the new window, so it can only be made after Create has
    // succeeded.
    m_controls = std::make_unique<platform::ControlSet>(*m_wm, m_window);
    // Statics are drawn on white.
    m_controls->SetColourCallback(
        [](uint32_t, platform::ControlKind kind) -> std::optional<platform::ControlColours> {
            if (kind != platform::ControlKind::kStatic) {
                return std::nullopt;
            }
            platform::ControlColours c;
            c.textBackground = platform::ColorRef(0xFFFFFF);
            c.fill = platform::ColorRef(0xFFFFFF);
            return c;
        });
    // Each entry with a string id shows its translation, and any other entry shows its literal
    // text.
    BuildTemplateControls(*t, *m_controls, [](const appres::DialogControl& entry) {
        return entry.textStringId ? appres::Translator::LoadString(entry.textStringId)
                                  : std::string(entry.text);
    });
    // The watch is set only after the controls exist, so a language change can always retranslate
    // them.
    m_languageWatch = appres::Translator::OnLanguageChanged([this] { RereadTexts(); });
    for (const Place& p : kPlaces) {
        if (platform::Control* c = m_controls->Find(p.id)) {
            c->Move(p.rect);
        }
    }
    for (uint32_t id : kSmallFontIds) {
        if (platform::Control* c = m_controls->Find(id)) {
            c->SetFont(platform::ControlFont::FromPixels("Arial", kSmallFontPixels));
        }
    }
    for (uint32_t id : kTextFontIds) {
        if (platform::Control* c = m_controls->Find(id)) {
            c->SetFont(platform::ControlFont::FromPixels("Arial", kTextFontPixels));
        }
    }
    // Read once: it is both the horizontal slider's upper bound and the base of the vertical
    // inversion.
    const int maximum = m_dialog.Maximum();
    if (platform::Edit* e = HorizontalEdit()) {
        // Three characters allow at most 999 to be typed; ReadEdit then clamps the value to
        // Maximum().
        e->SetLimit(3);
    }
    if (platform::Edit* e = VerticalEdit()) {
        e->SetLimit(3);
    }
    if (platform::Trackbar* h = HorizontalSlider()) {
        h->SetTickFrequency(kTickFrequency);
        h->SetRange(0, maximum);
        h->SetPos(m_dialog.HorizontalOffset());
    }
    if (platform::Trackbar* v = VerticalSlider()) {
        // The vertical slider's top is the largest offset.
        v->SetTickFrequency(kTickFrequency);
        v->SetRange(0, m_dialog.VerticalRange());
        // Inversion example: with Maximum() 200 and a vertical offset of 30, the slider sits at
        // 170.
        v->SetPos(maximum - m_dialog.VerticalOffset());
    }
    if (platform::Edit* e = VerticalEdit()) {
        e->SetText(std::to_string(m_dialog.VerticalOffset()));
    }
    if (platform::Edit* e = HorizontalEdit()) {
        e->SetText(std::to_string(m_dialog.HorizontalOffset()));
    }
    return true;
}

// Does nothing when the template, the manager or the window is gone. Only entries with a string id
// are rewritten, because literal texts do not change with the language.
void TvExpandWindow::RereadTexts() {
    const appres::DialogTemplate* t = appres::DialogTemplates::Find(kTemplateId);
    if (!t || !m_wm || !m_wm->IsAlive(m_window)) {
        return;
    }
    m_wm->SetTitle(m_window, appres::Translator::LoadString(65343));
    for (const appres::DialogControl& entry : t->controls) {
        platform::Control* c = m_controls->Find(entry.id);
        if (c && entry.textStringId != 0) {
            c->SetText(appres::Translator::LoadString(entry.textStringId));
        }
    }
}

// m_result is set only by OnApply, so OK yields kIdOk. Any other end of the loop, such as the
// close button, yields kIdCancel unless the loop reported an abort.
int TvExpandWindow::Run() {
    if (!Create()) {
        return platform::kModalAborted;
    }
    const int result = m_wm->RunModal(m_window);
    if (m_result) {
        return *m_result;
    }
    return result == platform::kModalAborted ? result : kIdCancel;
}

// Reads only the leading ASCII digits and stops at the first other character, so "12a5" gives 12
// and an empty text gives 0. Accumulation stops past 100000, so a long run of digits cannot
// overflow. With Maximum() 200, "350" rewrites the edit to "200" and returns 200; the change
// notice that follows reads an in-range value, so there is only one extra pass.
int TvExpandWindow::ReadEdit(platform::Edit& edit) {
    const std::string text = edit.Text();
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > 100000) {
            break;
        }
    }
    const int maximum = m_dialog.Maximum();
    if (value > maximum) {
        edit.SetText(std::to_string(maximum));  // notifies again, within range now
        return maximum;
    }
    return static_cast<int>(value);
}

// A typed horizontal value goes to m_dialog at once, and the slider follows it.
void TvExpandWindow::OnHorizontalEdit() {
    platform::Edit* edit = HorizontalEdit();
    if (!edit) {
        return;
    }
    const int value = ReadEdit(*edit);
    m_dialog.SetHorizontalOffset(value);
    if (platform::Trackbar* h = HorizontalSlider()) {
        h->SetPos(value);
    }
}

// Moves only the inverted slider; the vertical offset reaches m_dialog only through OnApply.
void TvExpandWindow::OnVerticalEdit() {
    platform::Edit* edit = VerticalEdit();
    if (!edit) {
        return;
    }
    const int value = ReadEdit(*edit);
    if (platform::Trackbar* v = VerticalSlider()) {
        v->SetPos(m_dialog.Maximum() - value);
    }
}

// Reads the sliders rather than the edits and converts the vertical position back to Maximum()
// minus the position. m_result is set before EndModal so that Run returns kIdOk.
void TvExpandWindow::OnApply() {
    if (platform::Trackbar* h = HorizontalSlider()) {
        m_dialog.SetHorizontalOffset(h->Pos());
    }
    if (platform::Trackbar* v = VerticalSlider()) {
        m_dialog.SetVerticalOffset(m_dialog.Maximum() - v->Pos());
    }
    m_result = kIdOk;
    m_wm->EndModal(m_window, kIdOk);
}

int64_t TvExpandWindow::OnMessage(platform::WindowId self, const platform::Message& msg) {
    // Messages for any other window get the default handling.
    if (self != m_window) {
        return kDefault;
    }
    switch (msg.kind) {
        case platform::MessageKind::kPaint: {
            if (m_controls) {
                // The surface spans from the origin to the damaged rectangle's far corner, so the
                // rectangle lies inside it. If the surface cannot be made, nothing is drawn but
                // the paint still counts as handled.
                auto surface = platform::Surface::Create(msg.rect.right, msg.rect.bottom);
                if (surface) {
                    surface->Clear(platform::Argb(0xFFF0F0F0));
                    m_controls->Present(*surface, msg.rect);
                }
            }
            return 0;
        }
        case platform::MessageKind::kCommand:
            switch (msg.code) {
                case platform::kCommandOk:
                    OnApply();
                    return 0;
                case kTvHorizontalSlider:
                    // The slider's value is mirrored into the edit and stored. The edit's change
                    // notice then runs OnHorizontalEdit, which stores the same value and puts the
                    // slider back where it already is.
                    if (platform::Trackbar* h = HorizontalSlider()) {
                        if (platform::Edit* e = HorizontalEdit()) {
                            e->SetText(std::to_string(h->Pos()));
                        }
                        m_dialog.SetHorizontalOffset(h->Pos());
                    }
                    return 0;
                case kTvVerticalSlider:
                    // Only the edit shows the inverted value here; m_dialog is left alone until
                    // OK.
                    if (platform::Trackbar* v = VerticalSlider()) {
                        if (platform::Edit* e = VerticalEdit()) {
                            e->SetText(std::to_string(m_dialog.Maximum() - v->Pos()));
                        }
                    }
                    return 0;
                case kTvHorizontalEdit:
                    // Only content changes are acted on, and other notices from the edit are
                    // ignored.
                    if (msg.param == platform::kEnChange) {
                        OnHorizontalEdit();
                    }
                    return 0;
                case kTvVerticalEdit:
                    if (msg.param == platform::kEnChange) {
                        OnVerticalEdit();
                    }
                    return 0;
                default:
                    return kDefault;
            }
        default:
            return kDefault;
    }
}

}  // namespace ui
