#include "ui/dialogs/common_dialog_window.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

#include "app/res/dialog_templates.h"
#include "app/res/translator.h"
#include "platform/controls/button.h"
#include "platform/controls/control_notices.h"
#include "platform/controls/edit.h"
#include "platform/controls/image_list.h"
#include "platform/controls/ip_address_control.h"
#include "platform/controls/list_control.h"
#include "platform/draw/painter.h"
#include "platform/draw/text_layout.h"
#include "platform/log.h"
#include "platform/socket.h"
#include "platform/wifi_provider.h"
#include "platform/window/window_limits.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/common_caption_fit.h"
#include "ui/dialogs/common_dialog_placement.h"
#include "ui/dialogs/common_dispatch.h"
#include "ui/dialogs/common_element_builder.h"
#include "ui/dialogs/common_layout_tables.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_types.h"
#include "ui/dialogs/main_window_services.h"
#include "ui/dialogs/page_operations.h"
#include "ui/widgets/drawing_functions.h"
#include "ui/widgets/language_menu_hook.h"
#include "ui/widgets/qk_button.h"
#include "ui/widgets/qk_list_view.h"
#include "ui/widgets/qk_text.h"
#include "ui/widgets/skin_images.h"
#include "ui/widgets/template_controls.h"
#include "ui/widgets/wnd_shadow.h"

namespace ui {
namespace {

using platform::Message;
using platform::MessageKind;
using platform::Rect;

constexpr const char* kWindowClass = "PEMU_COMMON";
constexpr uint32_t kHideCharsId = 10328;
// The program's blue of outlines and separator lines, and the prompt frames.
constexpr platform::ColorRef kOutlineColour{0xBC6B1A};
constexpr platform::ColorRef kFrameColour{0xA97300};
// Room a button keeps between its caption and each side.
constexpr int kCaptionSidePadding = 3;
// Room a caption whose box runs past the window keeps from its right edge.
constexpr int kCaptionEdgeMargin = 12;
// The room between a label and the field beside it.
constexpr int kLabelFieldGap = 6;
// How near the window's left edge a label set against its field may start.
constexpr int kLabelWindowMargin = 8;

std::string Translate(const std::string& english) {
    return appres::Translator::Translate(english);
}

bool IsPromptType(int type) {
    return type == kDlgReceiverPassword || type == kDlgLoginCodePrompt ||
           type == kDlgChangePassword || type == kDlgEnterAddress;
}

}  // namespace

CommonDialogWindow::CommonDialogWindow(CQKCommonDlg& dialog) : m_dialog(dialog) {}

CommonDialogWindow::~CommonDialogWindow() {
    if (m_fixedProfileDue) {
        m_fixedProfileDue = false;
        DeleteFixedProfile();
    }
    m_languageWatch.Reset();
    if (LanguageMenuHook::OpenMenu() == m_window && m_window) {
        LanguageMenuHook::SetOpenMenu({});
    }
    m_widgets.clear();
    m_shadow.reset();
    m_controls.reset();
    m_listImages.reset();
    if (m_wm && platform::WindowManager::Current() == m_wm && m_wm->IsAlive(m_window)) {
        m_wm->Destroy(m_window);
    }
}

SkinImages* CommonDialogWindow::Skin() {
    return m_dialog.Environment().skin;
}

std::string CommonDialogWindow::TranslateText(std::string_view english) {
    if (english.empty()) {
        return std::string();
    }
    return appres::Translator::Translate(english);
}

int CommonDialogWindow::Run() {
    if (!Create()) {
        return platform::kModalAborted;
    }
    if (m_ended) {
        return *m_ended;
    }
    const int result = m_wm->RunModal(m_window);
    if (m_ended) {
        return *m_ended;
    }
    return result == platform::kModalAborted ? result : kIdCancel;
}

bool CommonDialogWindow::Create() {
    m_wm = platform::WindowManager::Current();
    if (!m_wm || !m_wm->IsUiThread()) {
        return false;
    }
    const int type = m_dialog.Type();
    // The back buffer is made once per window object, even when the
    // initialisation runs again.
    if (!m_back) {
        m_back = platform::Surface::Create(kBackBufferWidth, kBackBufferHeight);
        if (!m_back) {
            return false;
        }
        m_back->Clear(platform::Argb(0xFFFFFFFF));
    }
    if (m_window) {
        return true;
    }
    std::optional<Rect> reference;
    if (m_dialog.Reference()) {
        reference = m_wm->ScreenRect(m_dialog.Reference());
    }
    std::optional<Rect> parent;
    if (m_dialog.OwnerWindow()) {
        parent = m_wm->ScreenRect(m_dialog.OwnerWindow());
    }
    const CommonWindowSpec spec =
        CommonWindowSpecFor(type, m_wm->ScreenArea(), reference, parent, &Translate);

    // Every dialog is owned by the window it serves (the window manager
    // keeps it above that one, and its modal loop blocks that one): the
    // owner it was given, else the window it is placed by. The language
    // menu alone blocks nothing (a press anywhere closes it).
    platform::WindowId owner =
        m_dialog.OwnerWindow() ? m_dialog.OwnerWindow() : m_dialog.Reference();
    if (type == kDlgLanguageMenu || (owner && !m_wm->IsAlive(owner))) {
        owner = {};
    }
    platform::WindowOptions o = platform::DialogWindowOptions(owner, spec.rect, this);
    o.className = kWindowClass;
    o.title = spec.title;
    o.topmost = spec.topmost;
    o.toolWindow = !spec.appWindow;
    m_window = m_wm->Create(o);
    if (!m_window) {
        return false;
    }
    if (spec.region) {
        m_wm->SetRegion(m_window, spec.region);
    }
    if (spec.alpha && m_wm->SupportsLayered()) {
        m_wm->SetOpacity(m_window, *spec.alpha);
    }
    if (spec.foreground) {
        m_wm->Raise(m_window);
    }

    m_controls = std::make_unique<platform::ControlSet>(*m_wm, m_window);
    m_controls->SetColourCallback(
        [type](uint32_t id, platform::ControlKind) -> std::optional<platform::ControlColours> {
            platform::ControlColours c;
            if (id == kHideCharsId || (id >= 2003 && id <= 2009)) {
                // Transparent text over the skin's grey.
                c.fill = platform::ColorRef(0xEDEDED);
                return c;
            }
            if (id == 1021) {
                c.text = platform::ColorRef(0x1E1E1E);
                c.textBackground = platform::ColorRef(0xFFFFFF);
                c.fill = platform::ColorRef(0xFFFFFF);
                return c;
            }
            if (id == 1005) {
                c.text = platform::ColorRef(type == kDlgEnterAddress ? 0x1E1E1E : 0x575757);
                c.textBackground = platform::ColorRef(0xFFFFFF);
                c.fill = platform::ColorRef(0xFFFFFF);
                return c;
            }
            return std::nullopt;
        });
    if (const appres::DialogTemplate* t = appres::DialogTemplates::Find(146)) {
        BuildTemplateControls(*t, *m_controls, [this](const appres::DialogControl& entry) {
            return entry.textStringId ? LoadTranslatedString(entry.textStringId)
                                      : TranslateText(entry.text);
        });
    }

    const char* user = std::getenv("username");
    if (!user) {
        user = std::getenv("USER");
    }
    m_dialog.SetUserName(user ? user : "");
    if (!m_listImages && m_dialog.Environment().skin) {
        m_listImages = MakeAccessPointImages(m_dialog.Environment().skin->Folder());
    }
    if (type == kDlgAudioSettings && m_dialog.Language().empty()) {
        // The language box names the language in use, however it was chosen
        // (the settings file, the registry's LANG or the user's locale).
        if (MainWindowServices* main = m_dialog.Environment().mainWindow) {
            m_dialog.SetLanguage(main->LanguageName());
        }
    }
    CommonBuildContext ctx{
        m_dialog, *this, m_controls.get(), m_widgets, m_dialog.UserName(), m_listImages.get()};
    BuildLayoutElements(ctx);
    BuildLayoutElements(ctx, AddedLayoutElements(type));
    KeepLabelsClearOfFields();
    WidenMarksToTheirCaptions();
    for (const WidgetPtr<>& w : m_widgets) {
        m_builtCaptions[w.get()] = w->Caption();
    }
    m_languageWatch = appres::Translator::OnLanguageChanged([this] { RereadTexts(); });

    PageOperations* pages = m_dialog.Environment().pages;
    if (pages) {
        pages->PreparePage(m_dialog);
    }
    m_shadow = std::make_unique<CWndShadow>();
    m_shadow->Create(m_window);

    switch (type) {
        case kDlgLookingForReceiver:
            m_wm->SetTimer(m_window, kTimerDots, 200);
            m_wm->SetTimer(m_window, kTimerSearch, 1000);
            break;
        case kDlgDockImage:
            m_wm->SetTimer(m_window, kTimerDockClose, 2000);
            break;
        case kDlgApClientConfig:
            if (pages) {
                pages->FillApClientPage(m_dialog);
            }
            break;
        case kDlgNetworkSecurity:
            for (uint32_t id : {1012u, 1013u}) {
                if (auto* edit = m_controls->Get<platform::Edit>(id)) {
                    edit->SetMask(U'*');
                }
            }
            // The keys start hidden, so the check box starts checked.
            if (auto* check = m_controls->Get<platform::Button>(kHideCharsId)) {
                check->SetCheck(true);
            }
            break;
        case kDlgLanguageMenu:
            if (m_dialog.Language().empty()) {
                m_dialog.SetLanguage("English");
            }
            m_wm->SetTimer(m_window, kTimerLanguageMenu, 200);
            LanguageMenuHook::SetOpenMenu(m_window);
            break;
        case kDlgReceiverPassword:
        case kDlgEnterAddress:
            m_wm->SetTimer(m_window, kTimerPromptFocus, 200);
            break;
        default:
            break;
    }
    if (type == kDlgAudioSettings && m_dialog.Volume() > 157) {
        m_dialog.SetVolume(157);
    }
    // The keyboard goes to the first text box once the window shows
    // (OnShowWindow); until then to the window.
    m_wm->SetFocus(m_window);
    DrawElements();
    return true;
}

void CommonDialogWindow::EndDialog(int result) {
    if (m_ended) {
        return;
    }
    m_ended = result;
    if (PageOperations* pages = m_dialog.Environment().pages) {
        pages->OnPageEnding(m_dialog);
    }
    if (m_wm && m_window) {
        m_wm->EndModal(m_window, result);
    }
}

bool CommonDialogWindow::PostClientEvent(uint32_t code, int64_t param) {
    platform::WindowManager* wm = m_wm;
    if (!wm || !m_window) {
        return false;
    }
    return wm->Post(m_window, Message::User(kClientEventMessage, code, param));
}

CQKin* CommonDialogWindow::FindWidget(uint32_t controlId) const {
    for (const WidgetPtr<>& w : m_widgets) {
        if (w->ControlId() == controlId) {
            return w.get();
        }
    }
    return nullptr;
}

platform::Control* CommonDialogWindow::FindControl(uint32_t controlId) const {
    return m_controls ? m_controls->Find(controlId) : nullptr;
}

std::string CommonDialogWindow::ControlText(uint32_t id) const {
    platform::Control* c = FindControl(id);
    return c ? c->Text() : std::string();
}

std::vector<std::pair<uint32_t, Rect>> CommonDialogWindow::PlacedStandardControls() const {
    std::vector<std::pair<uint32_t, Rect>> placed;
    if (!m_controls) {
        return placed;
    }
    std::vector<LayoutElement> table;
    GetLayoutTable(m_dialog.Type(), table);
    for (const LayoutElement& record : table) {
        if (record.shown != 0 && !FindWidget(record.id) && m_controls->Find(record.id)) {
            placed.emplace_back(record.id, record.Rect());
        }
    }
    return placed;
}

void CommonDialogWindow::KeepLabelsClearOfFields() {
    const std::vector<std::pair<uint32_t, Rect>> fields = PlacedStandardControls();
    for (const WidgetPtr<>& label : m_widgets) {
        if (label->ClassNameText() != "CQKText") {
            continue;
        }
        Rect box = label->GetRect();
        const int middle = (box.top + box.bottom) / 2;
        for (const auto& [id, field] : fields) {
            // A standard control (an edit, the address fields) placed to the
            // label's right on its row.
            if (field.left > box.left && middle >= field.top && middle < field.bottom) {
                box.right = std::min(box.right, field.left - kLabelFieldGap);
            }
        }
        if (box.right == label->GetRect().right || box.right <= box.left) {
            continue;
        }
        // A label set against its field may take the room on its left up
        // to the window's margin, where nothing else is on its row.
        if (static_cast<CQKText&>(*label).FormatFlags() & kTextRight) {
            int left = kLabelWindowMargin;
            for (const WidgetPtr<>& other : m_widgets) {
                const Rect r = other->GetRect();
                if (other != label && !other->Caption().empty() && r.right <= box.left &&
                    middle >= r.top && middle < r.bottom) {
                    left = std::max(left, r.right + kLabelFieldGap);
                }
            }
            box.left = std::min(box.left, left);
        }
        label->SetRect(box);
    }
}

void CommonDialogWindow::WidenMarksToTheirCaptions() {
    const std::optional<Rect> window = m_wm ? m_wm->GetRect(m_window) : std::nullopt;
    if (!m_controls || !window) {
        return;
    }
    const std::vector<std::pair<uint32_t, Rect>> placed = PlacedStandardControls();
    for (platform::Control* control : m_controls->Controls()) {
        auto* mark = dynamic_cast<platform::Button*>(control);
        if (!mark || mark->Style() == platform::ButtonStyle::kPush || mark->Text().empty()) {
            continue;
        }
        Rect r = mark->GetRect();
        const int need = platform::MeasureText(mark->Text(), mark->Font().Style()).width +
                         r.Width() - mark->CaptionBox(r).Width();
        if (need <= r.Width() || r.Height() <= 0) {
            continue;
        }
        // Up to what stands to its right on its row, or the window's margin.
        int limit = window->Width() - kCaptionEdgeMargin;
        auto stopAt = [&](const Rect& other) {
            if (other.left >= r.right && other.top < r.bottom && r.top < other.bottom) {
                limit = std::min(limit, other.left - kLabelFieldGap);
            }
        };
        for (const WidgetPtr<>& w : m_widgets) {
            if (w->VisibleFlag() && w->ClassNameText() != "CQKImage") {
                stopAt(w->GetRect());
            }
        }
        for (const auto& [id, rect] : placed) {
            if (id != control->Id()) {
                stopAt(rect);
            }
        }
        if (limit > r.right) {
            r.right = std::min(r.left + need, limit);
            mark->Move(r);
        }
    }
}

void CommonDialogWindow::FitCaption(CQKin& widget) {
    const std::string& cls = widget.ClassNameText();
    const bool text = cls == "CQKText";
    if (!text && cls != "CQKButton") {
        return;
    }
    Rect box = text ? widget.VisibleArea() : widget.GetRect();
    // A box that runs past the window's right edge was sized for a narrower
    // font: the caption stops short of the edge, on one line while a size
    // allows it.
    bool pastEdge = false;
    if (auto window = m_wm ? m_wm->GetRect(m_window) : std::nullopt) {
        pastEdge = box.right > window->Width();
        const int right = pastEdge ? window->Width() - kCaptionEdgeMargin : window->Width();
        const int cut = box.right - std::min(box.right, right);
        box = box.Intersect(Rect{0, 0, right, window->Height()});
        if (text && cut > 0) {
            // Drawn in the room it was fitted to: a caption that wraps
            // breaks its lines there, not past the window's edge.
            Rect own = widget.GetRect();
            own.right -= cut;
            widget.SetRect(own);
        }
    }
    FittedCaption& fitted = m_fitted[&widget];
    pastEdge = pastEdge || fitted.pastEdge;
    fitted.pastEdge = pastEdge;
    if (fitted.styleSize == 0) {
        fitted.styleSize = widget.TextSize();
    } else if (fitted.caption == widget.Caption() && fitted.box == box) {
        return;
    }
    fitted.caption = widget.Caption();
    fitted.box = box;
    CaptionBox room{{box.Width(), box.Height()}, false};
    room.oneLineFirst = pastEdge;
    if (text) {
        const uint8_t flags = static_cast<CQKText&>(widget).FormatFlags();
        room.singleLine = (flags & kTextEllipsis) != 0 && (flags & kTextWrap) == 0;
    } else {
        // Buttons keep a little room at the sides; the language entries
        // start after their indent.
        const uint32_t id = widget.ControlId();
        const bool entry = id == 20236 || (id >= 20238 && id <= 20247);
        room.oneLineFirst = true;
        room.oneLineShrink = kOneLineShrink;
        room.size.width -= entry ? kCaptionSidePadding + 5 : 2 * kCaptionSidePadding;
    }
    const std::string family = widget.FontFamily();
    // Measured at the weight it is drawn with: a heavy title is wider.
    const int weight = text ? static_cast<CQKText&>(widget).Weight() : 400;
    widget.SetTextSize(
        FittingCaptionSize(fitted.caption, fitted.styleSize, room,
                           [&family, weight](std::string_view caption, int size, int maxWidth) {
                               return MeasureTextExtent(caption, family, size, maxWidth, weight);
                           }));
}

void CommonDialogWindow::RereadTexts() {
    if (!m_wm || !m_window || !m_wm->IsAlive(m_window)) {
        return;
    }
    const int type = m_dialog.Type();
    m_wm->SetTitle(m_window, CommonDialogTitle(type, &Translate));
    CommonBuildContext ctx{
        m_dialog, *this, m_controls.get(), m_widgets, m_dialog.UserName(), m_listImages.get()};
    std::vector<LayoutElement> table;
    GetLayoutTable(type, table);
    const std::span<const LayoutElement> added = AddedLayoutElements(type);
    table.insert(table.end(), added.begin(), added.end());
    for (const LayoutElement& record : table) {
        CQKin* widget = FindWidget(record.id);
        if (!widget || widget->ElementName() != record.Name()) {
            continue;
        }
        auto built = m_builtCaptions.find(widget);
        if (built != m_builtCaptions.end() && built->second == widget->Caption()) {
            // (Otherwise the page code has put its own text there.)
            built->second = ElementCaption(ctx, record);
            widget->SetCaption(built->second);
            widget->SetTooltipText(record.tooltip != 0 ? LoadTranslatedString(record.tooltip)
                                                       : std::string());
        }
        if ((record.id == 10203 || record.id == 10253) && record.ClassName() == "CQKButton") {
            // Their size and picture follow the language.
            const ButtonLook look = LookOfButton(ctx, record, widget->Caption());
            widget->SetRect(look.rect);
            ChangeButtonPicture(*widget, look);
        }
    }
    if (m_controls) {
        if (const appres::DialogTemplate* t = appres::DialogTemplates::Find(146)) {
            for (const appres::DialogControl& entry : t->controls) {
                platform::Control* control = m_controls->Find(entry.id);
                if (!control || (control->Kind() != platform::ControlKind::kButton &&
                                 control->Kind() != platform::ControlKind::kStatic)) {
                    continue;
                }
                std::string caption = entry.textStringId ? LoadTranslatedString(entry.textStringId)
                                                         : TranslateText(entry.text);
                for (const LayoutElement& record : table) {
                    if (record.id == entry.id && !record.Text().empty()) {
                        caption = TranslateText(record.Text());
                    }
                }
                control->SetText(caption);
            }
            WidenMarksToTheirCaptions();
        }
        if (auto* list = m_controls->Get<platform::ListControl>(kListId)) {
            int column = 0;
            for (const ListColumnSpec& spec : ListColumnsFor(type)) {
                list->SetColumnTitle(column++, LoadTranslatedString(spec.titleStringId));
            }
        }
    }
    DrawElements();
    m_wm->Invalidate(m_window);
}

namespace {

// The progress dots of the looking-for-receiver page, and the pictures of the
// lit and the unlit dots.
constexpr uint32_t kDots[] = {30219, 30167, 30166, 30165};
constexpr int kLitDot = 5199;
constexpr int kUnlitDots[] = {5200, 5201, 5244, 5244};

bool IsDot(uint32_t id) {
    return std::find(std::begin(kDots), std::end(kDots), id) != std::end(kDots);
}

}  // namespace

void CommonDialogWindow::DrawElements() {
    if (!m_back) {
        return;
    }
    const int type = m_dialog.Type();
    m_underDots.reset();
    bool dotsDrawn = false;
    for (const WidgetPtr<>& w : m_widgets) {
        const uint32_t id = w->ControlId();
        if (IsDot(id) && !dotsDrawn) {
            // What lies under the dots, for AdvanceDots.
            dotsDrawn = true;
            m_dotsArea = {};
            for (uint32_t dot : kDots) {
                if (CQKin* d = FindWidget(dot)) {
                    const Rect r = d->GetRect();
                    m_dotsArea = m_dotsArea.IsEmpty() ? r
                                                      : Rect{std::min(m_dotsArea.left, r.left),
                                                             std::min(m_dotsArea.top, r.top),
                                                             std::max(m_dotsArea.right, r.right),
                                                             std::max(m_dotsArea.bottom, r.bottom)};
                }
            }
            m_dotsArea = m_dotsArea.Intersect(m_back->Bounds());
            if (!m_dotsArea.IsEmpty()) {
                m_underDots = platform::Surface::Create(m_dotsArea.Width(), m_dotsArea.Height());
            }
            if (m_underDots) {
                platform::Painter(*m_underDots).CopyFrom(*m_back, m_dotsArea, {0, 0});
            }
        } else if (dotsDrawn && !IsDot(id) && w->VisibleFlag() &&
                   !w->GetRect().Intersect(m_dotsArea).IsEmpty()) {
            m_underDots.reset();  // drawn over the dots: they are redrawn whole
        }
        FitCaption(*w);
        if (id == 30204) {
            w->SetVisibleFlag(m_dialog.MaskShown());
        }
        if (id == kNoLoginCodeNoteId) {
            // Without a code the sender does not listen: receivers cannot
            // connect to it.
            w->SetVisibleFlag(m_dialog.LoginCode().empty());
        }
        if (id == 30195) {
            // The knob stands at its layout place plus the volume, at most
            // 138 to the right (the end of the bar).
            for (const LayoutElement& e : LayoutTableOf(type)) {
                if (e.id == id) {
                    w->SetRect(Rect::FromXywh(e.x + std::clamp(m_dialog.Volume(), 0, 138), e.y,
                                              w->GetRect().Width(), w->GetRect().Height()));
                }
            }
        }
        if (id == 30194 && w->VisibleFlag()) {
            // The highlight covers the bar up to the volume, at most 141 wide.
            const Rect r = w->GetRect();
            auto saved = platform::Surface::Create(r.Width(), r.Height());
            if (saved) {
                platform::Painter(*saved).CopyFrom(*m_back, r, {0, 0});
            }
            w->DrawToBackBuffer();
            const int width = std::min(m_dialog.Volume() + 3, 141);
            if (saved && width < r.Width()) {
                platform::Painter(*m_back).CopyFrom(*saved, Rect{width, 0, r.Width(), r.Height()},
                                                    {r.left + width, r.top});
            }
            if (saved && r.Height() > 12) {
                platform::Painter(*m_back).CopyFrom(*saved, Rect{0, 12, r.Width(), r.Height()},
                                                    {r.left, r.top + 12});
            }
            continue;
        }
        w->DrawToBackBuffer();
        const Rect r = w->GetRect();
        if (id == 20237) {
            platform::Painter(*m_back).FrameRect(r, platform::ToArgb(kOutlineColour), 1);
        } else if (id == 30190) {
            platform::Painter(*m_back).FillRect(Rect{r.left, r.top, r.right, r.top + 1},
                                                platform::ToArgb(kOutlineColour));
        } else if ((id == 10188 || id == 10374 || id == 10375) && !IsPromptType(type)) {
            platform::Painter(*m_back).FrameRect(r, platform::ToArgb(kFrameColour), 5);
        }
    }
    DrawKeyFocusMark();
}

// --- Messages ----------------------------------------------------------------

int64_t CommonDialogWindow::OnMessage(platform::WindowId self, const Message& msg) {
    if (self != m_window) {
        return kDefault;
    }
    switch (msg.kind) {
        case MessageKind::kPaint:
            DrawElements();
            if (m_controls) {
                m_controls->Present(*m_back, msg.rect);
            }
            return 0;
        case MessageKind::kShow:
            if (msg.code == 1) {
                OnShowWindow();
            }
            return 0;
        case MessageKind::kActivate:
            // Back from a box it opened: the keyboard returns to the dialog.
            if (msg.code == 1 && m_wm->IsVisible(m_window)) {
                const platform::WindowId focus = m_wm->Focus();
                if (!focus || m_wm->TopLevelOf(focus) != m_window) {
                    if (!FocusFirstTextBox()) {
                        m_wm->SetFocus(m_window);
                    }
                }
            }
            return 0;
        case MessageKind::kClose:
            if (m_dialog.CloseMinimises()) {
                m_wm->Minimize(m_window);
                return 0;
            }
            m_dialog.SetCloseCode(2);
            EndDialog(kIdCancel);
            return 0;
        case MessageKind::kCommand:
            OnCommand(msg.code, msg.param, msg.param2);
            return 0;
        case MessageKind::kTimer:
            OnTimer(msg.code);
            return 0;
        case MessageKind::kUser:
            if (msg.code == kClientEventMessage) {
                PageOperations* pages = m_dialog.Environment().pages;
                const bool handled =
                    pages &&
                    pages->OnClientEvent(m_dialog, static_cast<uint32_t>(msg.param), msg.param2);
                if (!handled && msg.param == static_cast<int64_t>(ClientEvent::kOnConnectClose)) {
                    ShowBox(kDlgMessageBox, "Warning", "Device disconnected.");
                }
            }
            return 0;
        case MessageKind::kButtonDown:
            if (msg.button == platform::MouseButton::kLeft && DialogMovesByDrag(m_dialog.Type())) {
                m_wm->SetCapture(m_window);
                m_dragAnchor = msg.point;
            }
            return 0;
        case MessageKind::kMouseMove:
            if (m_dragAnchor && m_wm->Capture() == m_window) {
                if (auto r = m_wm->GetRect(m_window)) {
                    const int dx = msg.point.x - m_dragAnchor->x;
                    const int dy = msg.point.y - m_dragAnchor->y;
                    m_wm->Move(m_window,
                               Rect::FromXywh(r->left + dx, r->top + dy, r->Width(), r->Height()));
                }
            }
            return 0;
        case MessageKind::kButtonUp:
            if (m_dragAnchor) {
                m_dragAnchor.reset();
                m_wm->ReleaseCapture();
            }
            return 0;
        case MessageKind::kCaptureLost:
            m_dragAnchor.reset();
            return 0;
        case MessageKind::kWheel:
            return 0;
        case MessageKind::kDestroy:
            m_wm->KillTimer(m_window, kTimerLanguageMenu);
            if (LanguageMenuHook::OpenMenu() == m_window) {
                LanguageMenuHook::SetOpenMenu({});
            }
            return 0;
        default:
            return kDefault;
    }
}

bool CommonDialogWindow::PreTranslate(platform::WindowId self, const Message& msg) {
    if (self != m_window) {
        return false;
    }
    if (msg.kind == MessageKind::kButtonDown) {
        DropKeyWidget();
        // Any press in another dialog closes the open language menu, by the
        // id it registered.
        platform::WindowId menu = LanguageMenuHook::OpenMenu();
        if (menu && menu != m_window && m_wm->IsAlive(menu)) {
            m_wm->Post(menu, Message::Close());
        }
        return false;
    }
    if (msg.kind == MessageKind::kKeyDown) {
        return OnKeyDown(msg);
    }
    return false;
}

int CommonDialogWindow::SelectedListRow() const {
    auto* list = m_controls ? m_controls->Get<platform::ListControl>(kListId) : nullptr;
    return list ? list->Selected() : -1;
}

bool CommonDialogWindow::TakeSelectedProfileOk() {
    const int row = SelectedListRow();
    if (row < 0 || static_cast<size_t>(row) >= m_dialog.Profiles().size()) {
        return false;
    }
    m_dialog.SetSelectedRow(row);
    m_dialog.CurrentProfile() = m_dialog.Profiles()[static_cast<size_t>(row)];
    EndDialog(kIdOk);
    return true;
}

bool CommonDialogWindow::SelectedRowOk() {
    auto* list = m_controls ? m_controls->Get<platform::ListControl>(kListId) : nullptr;
    const int row = list ? list->Selected() : -1;
    if (row < 0) {
        return false;
    }
    m_dialog.SetSelectedRow(row);
    EndDialog(kIdOk);
    return true;
}

void CommonDialogWindow::CloseShadow() {
    if (m_shadow) {
        m_shadow->Hide();
    }
}

void CommonDialogWindow::Beep() {
    if (m_wm) {
        m_wm->Bell();
    }
}

void CommonDialogWindow::ShowBox(int type, const std::string& title, const std::string& text) {
    DialogRunner* runner = m_dialog.Environment().runner;
    if (!runner) {
        return;
    }
    CQKCommonDlg box(m_dialog.Environment());
    box.SetType(type);
    box.SetTitleText(title);
    box.SetMessageText(text);
    box.SetReference(m_window);
    runner->DoModal(box);
}

void CommonDialogWindow::OnShowWindow() {
    const int type = m_dialog.Type();
    if (m_dialog.Layered() && m_wm->SupportsLayered()) {
        m_wm->SetOpacity(m_window, 255);
    }
    std::optional<Rect> reference;
    if (m_dialog.Reference()) {
        reference = m_wm->ScreenRect(m_dialog.Reference());
    }
    if (auto place = ShowTimePlacement(type, m_wm->ScreenArea(), reference)) {
        m_wm->Move(m_window, place->rect);
        m_wm->SetTopmost(m_window, place->topmost);
    }
    // What is typed as soon as the window shows lands in its first text box.
    FocusFirstTextBox();
    if (m_shadow) {
        m_shadow->Show();
    }
    DrawElements();
    m_wm->Invalidate(m_window);
}

void CommonDialogWindow::OnTimer(uint32_t id) {
    PageOperations* pages = m_dialog.Environment().pages;
    switch (id) {
        case kTimerLanguageMenu: {
            const platform::WindowId active = m_wm->ActiveTopLevel();
            if (active != m_window && active != m_dialog.Reference()) {
                m_wm->KillTimer(m_window, id);
                EndDialog(kIdCancel);
            }
            break;
        }
        case kTimerPromptFocus:
            // The box had the keyboard from the start; the timer only gives
            // it back when nothing that takes typing has it now.
            m_wm->KillTimer(m_window, id);
            FocusFirstTextBox();
            break;
        case kTimerDockClose:
            m_wm->KillTimer(m_window, id);
            m_wm->Show(m_window, false);
            EndDialog(kIdCancel);
            break;
        case kTimerCancel:
            m_wm->KillTimer(m_window, id);
            EndDialog(kIdCancel);
            break;
        case kTimerFixedProfile:
            m_wm->KillTimer(m_window, id);
            m_fixedProfileDue = false;
            DeleteFixedProfile();
            break;
        case kTimerSelectionReset:
            m_wm->KillTimer(m_window, id);
            m_hasSelection = false;
            if (pages) {
                pages->RebuildPageClients(m_dialog);
            }
            DrawElements();
            for (uint32_t w : {10280u, 10223u, 10019u, 10020u, 10021u}) {
                if (CQKin* widget = FindWidget(w)) {
                    BlitWidgetRect(*widget);
                }
            }
            break;
        case kTimerSearch: {
            m_wm->KillTimer(m_window, id);
            bool passwordWanted = false;
            const bool running = pages && pages->SearchPageClients(m_dialog, &passwordWanted);
            if (m_ended) {
                break;  // ended while the search pumped messages
            }
            const int handOver =
                m_dialog.Type() == kDlgLookingForReceiver ? m_dialog.FirstReceiverToHandOver() : -1;
            if (handOver >= 0) {
                // Receivers found: the page hands them over to be listed.
                ChooseReceiver(handOver);
                break;
            }
            if (m_dialog.Type() == kDlgLookingForReceiver) {
                OfferFoundReceivers();
            }
            m_wm->SetTimer(m_window, kTimerSearch, running ? 60000 : 5000);
            if (passwordWanted && m_dialog.Environment().runner) {
                CQKCommonDlg prompt(m_dialog.Environment());
                prompt.SetType(kDlgReceiverPassword);
                prompt.SetReceiverName(m_dialog.ReceiverName());
                prompt.SetReference(m_window);
                m_dialog.Environment().runner->DoModal(prompt);
            }
            break;
        }
        case kTimerDots:
            AdvanceDots();
            break;
        default:
            break;
    }
}

void CommonDialogWindow::ArmFixedProfileRemoval() {
    m_fixedProfileDue = true;
    if (m_wm && m_window) {
        m_wm->SetTimer(m_window, kTimerFixedProfile, 1000);
    }
}

void CommonDialogWindow::DeleteFixedProfile() {
    const std::string& ssid = m_dialog.FixedProfileSsid();
    platform::WifiProvider* wifi = m_dialog.Environment().wifi;
    if (ssid.empty()) {
        return;
    }
    if (!wifi || !wifi->DeleteFixedProfile(ssid)) {
        platform::Log(platform::LogLevel::kWarning, "dialog",
                      "the fixed Wi-Fi profile of \"%s\" could not be removed", ssid.c_str());
    }
}

void CommonDialogWindow::AdvanceDots() {
    m_dotStep = m_dotStep % 4 + 1;
    // The four dots, the current one lit; the others keep their own pictures.
    for (int i = 0; i < 4; ++i) {
        if (CQKin* dot = FindWidget(kDots[i])) {
            // The dots are PNG widgets: the picture they show is their PNG.
            dot->ChangePngImage(i + 1 == m_dotStep ? kLitDot : kUnlitDots[i]);
        }
    }
    if (!m_back || !m_underDots) {
        DrawElements();
        BlitClientArea();
        return;
    }
    // Only the dots change five times a second: what lies under them is put
    // back and they are drawn on it, instead of the whole dialog with its
    // captions laid out again.
    platform::Painter(*m_back).CopyFrom(*m_underDots, m_underDots->Bounds(),
                                        {m_dotsArea.left, m_dotsArea.top});
    for (const WidgetPtr<>& w : m_widgets) {
        if (IsDot(w->ControlId())) {
            w->DrawToBackBuffer();
        }
    }
    Present(m_dotsArea);
}

void CommonDialogWindow::RemoveSeparatorFromEdit(uint32_t id) {
    platform::Control* edit = FindControl(id);
    if (!edit) {
        return;
    }
    std::string text = edit->Text();
    if (text.find(';') == std::string::npos) {
        return;
    }
    std::erase(text, ';');
    edit->SetText(text);  // notifies again, now without ';'
}

void CommonDialogWindow::OnCommand(uint32_t id, int64_t code, int64_t param2) {
    const int type = m_dialog.Type();
    PageOperations* pages = m_dialog.Environment().pages;
    if (code == platform::kIpnValueRefused && FindControl(id)) {
        RefuseAddressValue(id, param2);
        return;
    }
    if (id == kListId && code == platform::kNmDblClk) {
        if (type == kDlgProfileConnect) {
            TakeSelectedProfileOk();
        } else {
            SelectedRowOk();
        }
        return;
    }
    if (id == kListId && code == platform::kLvnColumnClick) {
        if (auto* list = m_controls->Get<platform::ListControl>(kListId)) {
            SortListByColumn(m_dialog, m_sort, *list, static_cast<int>(param2));
        }
        return;
    }
    if (id == kListId && code == platform::kNmClick && type == kDlgProfileConnect) {
        auto* list = m_controls->Get<platform::ListControl>(kListId);
        if (auto* connect = dynamic_cast<CQKButton*>(FindWidget(10243))) {
            connect->SetState(list && list->Selected() >= 0 ? 0 : 3);
        }
        return;
    }
    if (id == kHideCharsId && code == platform::kBnClicked) {
        auto* check = m_controls->Get<platform::Button>(kHideCharsId);
        m_hasSelection = !m_hasSelection;
        if (type == kDlgScreenMessageBox) {
            m_dialog.SetCheckFlag(m_dialog.CheckFlag() ? 0 : 1);
            return;
        }
        // The keys follow the check box's mark: checked, they are hidden.
        const bool hidden = check ? check->IsChecked() : false;
        for (uint32_t e : {1012u, 1013u}) {
            if (auto* edit = m_controls->Get<platform::Edit>(e)) {
                edit->SetMask(hidden ? std::optional<char32_t>(U'*') : std::nullopt);
            }
        }
        return;
    }
    if (id == 1005 && code == platform::kEnChange && type == kDlgSetPassword) {
        // The user typed over the proposed code: from now on it is hidden.
        auto* edit = m_controls->Get<platform::Edit>(id);
        if (edit && !edit->Mask() && edit->Text() != m_dialog.LoginCode()) {
            edit->SetMask(platform::kMaskDot);
        }
        return;
    }
    if ((id == 1005 || id == 1010) && code == platform::kEnChange && type == kDlgApClientConfig) {
        RemoveSeparatorFromEdit(id);
        return;
    }
    if (id == 205 && code == platform::kCbnSelChange && type == kDlgApClientConfig && pages) {
        pages->OnApClientEncryptionChanged(m_dialog);
        return;
    }
    if ((id == 2003 || id == 2004) && code == platform::kBnClicked && type == kDlgApClientConfig &&
        pages) {
        pages->OnApClientModeChanged(m_dialog, id);
        return;
    }
    if (id == kCommandCheckResult) {
        // Close the "checking" box, then show the result, unless the user
        // closed the box before it came.
        m_checkRunning = false;
        if (m_checkAbandoned) {
            m_checkAbandoned = false;
            return;
        }
        if (m_checkBox && m_wm->IsAlive(m_checkBox->Window())) {
            m_wm->Post(m_checkBox->Window(), Message::Close());
        }
        if (pages) {
            pages->ShowCheckResult(m_dialog, static_cast<int>(code));
        }
        return;
    }
    if (id >= kCommandOfferedReceiver && id < kCommandOfferedReceiver + kMaxOfferedReceivers &&
        type == kDlgLookingForReceiver) {
        // A receiver chosen from the offer's menu.
        const int row = static_cast<int>(id - kCommandOfferedReceiver);
        if (row < static_cast<int>(m_dialog.Receivers().size())) {
            ChooseReceiver(row);
        }
        return;
    }
    if (id == kCommandConnectByAddress && type == kDlgLookingForReceiver) {
        // "Manually add device" of the menu while this page is open.
        ManualAddFromPage();
        return;
    }
    if (id == kCommandLanguageChosen) {
        // The menu's choice is the page's until CONFIRM writes and applies
        // it (Cancel keeps the language in use): the button names it.
        if (CQKin* button = FindWidget(20236)) {
            // By the name the list gave it (the catalog's), not the stored one.
            button->SetCaption(TranslateText(m_dialog.Language()));
        }
        DrawElements();
        BlitClientArea();
        return;
    }
    (void)param2;
}

}  // namespace ui
