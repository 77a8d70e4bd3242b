/*
 * Builds the common dialog's contents from the layout table of its type. BuildLayoutElements hands
 * each record, by its class name, either to a builder that makes a new skinned widget (text,
 * image, button, list view, scrollbar) and keeps it in ctx.widgets once its window exists, or to
 * BuildControl, which finds an existing standard control in ctx.controls by the record's id and
 * then places, fills and limits it. Captions go through ElementCaption, which translates the
 * record's English text and puts dialog state in its place for certain elements. LookOfButton
 * picks a button's rect and picture, and ChangeButtonPicture applies such a look to an existing
 * button.
 */
#include "ui/dialogs/common_element_builder.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "app/res/translator.h"
#include "app/res/version_info.h"
#include "platform/controls/control_set.h"
#include "platform/controls/edit.h"
#include "platform/controls/image_list.h"
#include "platform/controls/ip_address_control.h"
#include "platform/controls/list_control.h"
#include "platform/draw/image_loader.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/access_point_scan.h"
#include "ui/dialogs/common_layout_tables.h"
#include "ui/dialogs/common_text_styles.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_types.h"
#include "ui/widgets/element_fields.h"
#include "ui/widgets/qk_button.h"
#include "ui/widgets/qk_image.h"
#include "ui/widgets/qk_list_view.h"
#include "ui/widgets/qk_scrollbar.h"
#include "ui/widgets/qk_text.h"
#include "ui/widgets/widget_host.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace ui {
namespace {

// The class name passed to SetOwner of every skinned widget built here.
constexpr const char* kOwnerClass = "CQKCommonDlg";
// The character shown for each character of the six-digit password.
constexpr char32_t kPasswordDot = U'\u25CF';

// Characters, not bytes: translations of "Cancel" are UTF-8.
size_t Utf8Length(const std::string& text) {
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx): a six-letter Cyrillic
    // word of 12 bytes counts 6.
    size_t n = 0;
    for (unsigned char c : text) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

// Message boxes fill every text element from the dialog's title and message, whatever the record's
// caption.
bool IsMessageType(int type) {
    switch (type) {
        case kDlgOkCancelBox:
        case kDlgOkCancelScreenBox:
        case kDlgMessageBox:
        case kDlgEmptyBox:
        case kDlgWideMessageBox:
        case kDlgScreenMessageBox:
        case kDlgInfoBox:
        case kDlgBusyBox:
            return true;
        default:
            return false;
    }
}

// The low byte goes to FromRgb as red, the next as green and the third as blue, so 0x0000FF gives
// red 255, green 0, blue 0.
platform::ColorRef Colour(uint32_t bgr) {
    return platform::ColorRef::FromRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The profile pages' bitmap strips (add, remove, page buttons, exit): their
// records give one frame's width, not the strip's.
bool RecordHoldsOneFrame(const LayoutElement& record) {
    // PNG records give the whole strip's width, which LookOfButton divides by the frame count;
    // only the four listed bitmap ids skip that division.
    if (record.LoadsPng()) {
        return false;
    }
    const uint32_t id = record.resourceId;
    return id == 5019 || id == 5020 || id == 5021 || id == 5024;
}

// The text a text element shows in place of its caption, if any.
std::string TextContent(CommonBuildContext& ctx, const LayoutElement& record,
                        const std::string& caption) {
    CQKCommonDlg& d = ctx.dialog;
    WidgetHost& host = ctx.host;
    const std::string name = record.Name();
    const int type = d.Type();
    auto translated = [&](const std::string& text) {
        return text.empty() ? text : host.TranslateText(text);
    };
    // Checked first and returned early: each text element of a message box, not only the message,
    // gets either the title or the message.
    if (IsMessageType(type)) {
        return name == "MESSAGE_TITLE_TEXT" ? translated(d.TitleText())
                                            : translated(d.MessageText());
    }
    // Other texts of this box keep their caption and skip every check below.
    if (type == kDlgDontAskBox) {
        if (name == "MESSAGE_TITLE_TEXT") {
            return translated(d.TitleText());
        }
        if (name == "MESSAGE_RESOLUTION_SUBTITLE_TEXT") {
            return translated(d.MessageText());
        }
        return caption;
    }
    if (type == kDlgReceiverPassword && record.id == 10387) {
        return caption + d.ReceiverName();
    }
    if (type == kDlgNetworkSecurity) {
        // SecurityWord gives an empty word for an authentication it does not list, and the
        // placeholder is then simply removed.
        const std::string word = SecurityWord(d.ChosenAuthentication());
        if (name == "AP_SUBTITLE_TEXT") {
            return FillFirstPlaceholder(host.LoadTranslatedString(65259), word);
        }
        if (name == "AP_KEY_TEXT") {
            return FillFirstPlaceholder(host.LoadTranslatedString(65260), word);
        }
        if (name == "AP_TITLE_TEXT" && !d.TitleText().empty()) {
            return translated(d.TitleText());
        }
    }
    if (name == "INFO_PRODUCT_TEXT") {
        const appres::FileVersion v = appres::ProgramFileVersion();
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " v%d.%d.%d.%d", v.major, v.minor, v.build,
                      v.revision);
        return caption + buffer;
    }
    if (name == "APCILENT_TV_SSID_VALUE") {
        return d.InitialText();
    }
    if (name == "AUTOUPDATE_VERSION_NUMBER_TEXT") {
        return "PEMU " + d.VersionText();
    }
    // Texts 30180..30183 name receivers 0..3; with two receivers, 30182 and 30183 are empty,
    // matching the hidden tiles in BuildButton.
    if (type == kDlgSelectReceiver && record.id >= 30180 && record.id <= 30183) {
        const size_t index = record.id - 30180;
        return index < d.Receivers().size() ? d.Receivers()[index].name : std::string();
    }
    return caption;
}

void BuildText(CommonBuildContext& ctx, const LayoutElement& record) {
    auto text = MakeWidget<CQKText>();
    text->SetOwner(&ctx.host, kOwnerClass);
    text->SetTopLevel(true);
    ApplyLayoutElement(*text, record, &ctx.host);
    text->SetCaption(ElementCaption(ctx, record));
    // The style depends on the record id and on whether the dialog centres its message.
    const CommonTextStyle style = CommonTextStyleFor(record.id, ctx.dialog.CenterMessage());
    text->SetFormatFlags(style.flags);
    text->SetTextColour(Colour(style.colour));
    text->SetSecondColour(Colour(kTextSecondColour));
    text->SetTextSize(style.size);
    text->SetWeight(style.weight);
    text->SetFontFamily(ctx.dialog.Environment().fontName);
    // A widget whose window is not created is left out of ctx.widgets; the same holds for each
    // skinned widget builder here.
    if (text->CreateWidget()) {
        ctx.widgets.push_back(std::move(text));
    }
}

// Makes the window of an image or button with the record's picture. PNG
// strips are cut from the record's size; bitmaps are cut from their own.
bool CreateWithPicture(CQKin& widget, const LayoutElement& record, int resourceId) {
    // The PNG size must be set before creation, since the strip is cut from it.
    if (record.LoadsPng()) {
        widget.SetPngSize(record.w, record.h);
        return widget.CreateWidgetWithPng(resourceId);
    }
    return widget.CreateWidgetWithBitmap(resourceId);
}

void BuildImage(CommonBuildContext& ctx, const LayoutElement& record) {
    auto image = MakeWidget<CQKImage>();
    image->SetOwner(&ctx.host, kOwnerClass);
    image->SetTopLevel(true);
    ApplyLayoutElement(*image, record, &ctx.host);
    image->SetFontFamily(ctx.dialog.Environment().fontName);
    if (CreateWithPicture(*image, record, static_cast<int>(record.resourceId))) {
        ctx.widgets.push_back(std::move(image));
    }
}

void BuildButton(CommonBuildContext& ctx, const LayoutElement& record) {
    CQKCommonDlg& d = ctx.dialog;
    auto button = MakeWidget<CQKButton>();
    button->SetOwner(&ctx.host, kOwnerClass);
    button->SetTopLevel(true);
    ApplyLayoutElement(*button, record, &ctx.host);
    button->SetFontFamily(d.Environment().fontName);
    const uint32_t id = record.id;
    // Tiles 30176..30179 show only for existing receivers: with two receivers, 30176 and 30177 are
    // visible and 30178 and 30179 hidden. The id test comes first, so the unsigned subtraction
    // cannot wrap.
    if (d.Type() == kDlgSelectReceiver && id >= 30176 && id <= 30179) {
        button->SetVisibleFlag(id - 30176 < d.Receivers().size());
    }
    // The caption is set before LookOfButton, which measures it for button 10253.
    button->SetCaption(ElementCaption(ctx, record));
    const ButtonLook look = LookOfButton(ctx, record, button->Caption());
    // Replaces the rect ApplyLayoutElement set, for example with one frame's width.
    button->SetRect(look.rect);
    // Created from the look's picture record and resource, which may differ from the layout
    // record's own.
    if (CreateWithPicture(*button, look.picture, look.resource)) {
        ctx.widgets.push_back(std::move(button));
    }
}

void BuildListView(CommonBuildContext& ctx, const LayoutElement& record) {
    auto list = MakeWidget<CQKListView>();
    list->SetOwner(&ctx.host, kOwnerClass);
    list->SetTopLevel(true);
    ApplyLayoutElement(*list, record, &ctx.host);
    list->SetFontFamily(ctx.dialog.Environment().fontName);
    if (list->CreateWidget()) {
        ctx.widgets.push_back(std::move(list));
    }
}

void BuildScrollbar(CommonBuildContext& ctx, const LayoutElement& record) {
    auto bar = MakeWidget<CQKScrollbar>();
    bar->SetOwner(&ctx.host, kOwnerClass);
    bar->SetTopLevel(true);
    ApplyLayoutElement(*bar, record, &ctx.host);
    // Kept only if both the bar and its children are created.
    if (bar->CreateWidget() && bar->CreateChildren()) {
        ctx.widgets.push_back(std::move(bar));
    }
}

void PlaceControl(platform::Control& control, const LayoutElement& record) {
    control.Move(record.Rect());
    // Any non-zero shown value in the record shows the control.
    control.Show(record.shown != 0);
}

// Fills, masks and limits an existing edit by its record name; the PASSWORD text is set before the
// limits, since the first-start branch below tests whether a code was proposed.
void SetUpEdit(CommonBuildContext& ctx, platform::Edit& edit, const LayoutElement& record) {
    CQKCommonDlg& d = ctx.dialog;
    const std::string name = record.Name();
    const int type = d.Type();
    PlaceControl(edit, record);
    if (name == "USER_NAME") {
        edit.SetText(ctx.userName);
    } else if (name == "PROFILE_USERNAME") {
        edit.SetText(d.CurrentProfile().userName);
    } else if (name == "PROFILE_LOGINCODE") {
        const std::string& code = d.CurrentProfile().loginCode;
        // The default code is never shown in a profile page.
        edit.SetText(code == VRXClient::kDefaultLoginCode ? "****" : code);
    } else if (name == "AP_KEY" || name == "AP_KEYCHECK") {
        // A key stored for the network stands behind the mask its creator
        // hands in ("********"); empty otherwise.
        edit.SetText(d.InitialText());
    } else if (name == "PROFILE_AP") {
        // A profile of the network the PC is on names no SSID, or keeps
        // the marker itself (in English, as the profile file stores it).
        const std::string& ssid = d.CurrentProfile().ssid;
        // The marker may be stored untranslated or in the shown language; both become the shown
        // marker and lock the field.
        if (ssid.empty() || ssid == "<<Existing Network>>" || ssid == ShownExistingNetwork()) {
            edit.SetText(ShownExistingNetwork());
            edit.Enable(false);
        } else {
            edit.SetText(d.CurrentProfile().ssid);
        }
    }
    if (name == "IP_EDIT" || name == "PASSWORD") {
        edit.SetFont(platform::ControlFont::FromPixels("Futura-Book", 20, 400));
    }
    if (name == "PASSWORD") {
        edit.SetText(d.LoginCode());
        // The first-start page draws the field's frame in its picture.
        if (type == kDlgSetPassword) {
            edit.SetBorder(false);
        }
    }
    if (name == "PROFILE_KEY" || name == "PROFILE_KEYCHECK") {
        // The profile's key in both fields (masked below): kept as it is
        // unless the user types another twice.
        edit.SetText(d.CurrentProfile().key);
    }
    // The login-code prompt's PASSWORD gets '*' and no length limit, since the limit branch below
    // excludes that type.
    if (name == "PROFILE_KEY" || name == "PROFILE_KEYCHECK" ||
        (name == "PASSWORD" && type == kDlgLoginCodePrompt)) {
        edit.SetMask(U'*');
    }
    // Limits: home AP password 64, SSIDs 32, user names 12, login codes 4, MAX_FRAME 2.
    if (name == "APCILENT_HOMEAP_PASSWORD") {
        edit.SetLimit(64);
    } else if (name == "PROFILE_AP" || name == "PROFILE_SSID") {
        edit.SetLimit(32);
    } else if (name == "PROFILE_USERNAME" || name == "USER_NAME") {
        edit.SetLimit(12);
    } else if (name == "PASSWORD" && type != kDlgLoginCodePrompt) {
        edit.SetLimit(6);
        if (type == kDlgSetPassword && !edit.Text().empty()) {
            // The first start proposes a code: shown as it is (and chosen,
            // so typing replaces it) until the user types.
            edit.SetSelection(0, edit.Text().size());
        } else {
            // Every other PASSWORD, including an empty one on the first-start page, shows
            // kPasswordDot for each character.
            edit.SetMask(kPasswordDot);
        }
    } else if (name == "PROFILE_LOGINCODE" || name == "LOGIN_CODE") {
        edit.SetLimit(4);
    } else if (name == "MAX_FRAME") {
        edit.SetLimit(2);
    }
}

void SetUpList(CommonBuildContext& ctx, platform::ListControl& list, const LayoutElement& record) {
    CQKCommonDlg& d = ctx.dialog;
    WidgetHost& host = ctx.host;
    PlaceControl(list, record);
    // The light blue is the rows' background behind the texts too; the
    // texts keep the dark grey of the dialog's other controls.
    list.SetColours(Colour(16772315), Colour(0x1E1E1E));
    list.SetImageList(ctx.listImages);
    list.SetFont(platform::ControlFont::FromPixels(d.Environment().fontName, 16, 400));
    // Rows and columns are cleared first, so setting up the same list again does not stack
    // columns; column 0 is deleted until none is left.
    list.DeleteAllRows();
    while (list.ColumnCount() > 0) {
        list.DeleteColumn(0);
    }
    int column = 0;
    for (const ListColumnSpec& spec : ListColumnsFor(d.Type())) {
        list.InsertColumn(column++, host.LoadTranslatedString(spec.titleStringId), spec.width);
    }
    switch (d.Type()) {
        case kDlgAccessPointConnect:
        case kDlgAccessPointSelect:
            RefillAccessPointList(d, &list, d.ApFilterOn());
            break;
        case kDlgReceiverList: {
            // The address in column 0 and the name in column 1, under their
            // headers.
            int row = 0;
            for (const DiscoveredReceiver& r : d.Receivers()) {
                list.InsertRow(row, r.ip);
                list.SetCell(row, 1, r.name);
                ++row;
            }
            // Row 0 is chosen only when a receiver exists; an empty list keeps no selection.
            if (row > 0) {
                list.Select(0);
            }
            break;
        }
        case kDlgProfileList:
        case kDlgProfileConnect: {
            int row = 0;
            // Profile rows hold only the name, and no row is selected.
            for (const ConnectionProfile& p : d.Profiles()) {
                list.InsertRow(row++, p.name);
            }
            break;
        }
        default:
            break;
    }
}

void BuildControl(CommonBuildContext& ctx, const LayoutElement& record, const std::string& cls) {
    // Without a control set, a control of the record's id, or a matching control type, a record
    // makes nothing.
    if (!ctx.controls) {
        return;
    }
    platform::Control* control = ctx.controls->Find(record.id);
    if (!control) {
        return;
    }
    if (cls == "CEdit") {
        if (auto* edit = dynamic_cast<platform::Edit*>(control)) {
            SetUpEdit(ctx, *edit, record);
        }
    } else if (cls == "CListControl") {
        if (auto* list = dynamic_cast<platform::ListControl*>(control)) {
            SetUpList(ctx, *list, record);
        }
    } else if (cls == "CQKIPController") {
        PlaceControl(*control, record);
        if (auto* ip = dynamic_cast<platform::IpAddressControl*>(control)) {
            // ntohl turns the dialog's address from network byte order into host order for
            // SetAddress.
            ip->SetAddress(ntohl(ctx.dialog.Ipv4()));
        }
        // Enabled unless the dialog marks its address read-only, whether or not the cast
        // succeeded.
        control->Enable(!ctx.dialog.IpReadOnly());
    } else if (cls == "CRadio" || cls == "CCheckBox") {
        PlaceControl(*control, record);
        const std::string caption = record.Text();
        // An empty caption leaves the control's own text as it is.
        if (!caption.empty()) {
            control->SetText(ctx.host.TranslateText(caption));
        }
    } else if (cls == "CCombo") {
        PlaceControl(*control, record);
    }
}

}  // namespace

std::string ShownExistingNetwork() {
    // The marker as the current catalogue shows it; SetUpEdit compares profile SSIDs with both
    // this and the English marker.
    return appres::Translator::Translate(std::string_view("<<Existing Network>>"));
}

std::string ElementCaption(CommonBuildContext& ctx, const LayoutElement& record) {
    const std::string english = record.Text();
    // Empty English text stays empty without a translation lookup.
    const std::string caption = english.empty() ? english : ctx.host.TranslateText(english);
    const std::string cls = record.ClassName();
    if (cls == "CQKText") {
        return TextContent(ctx, record, caption);
    }
    CQKCommonDlg& d = ctx.dialog;
    if (cls == "CQKButton" && record.id == 20236 && !d.Language().empty()) {
        // The stored English name, shown as the catalogs name the language.
        return ctx.host.TranslateText(d.Language());
    }
    // Button 10365 reads the download text only when the update is newer, and a translated OK
    // otherwise.
    if (cls == "CQKButton" && record.id == 10365) {
        return d.UpdateIsNewer() ? d.DownloadText() : ctx.host.TranslateText("OK");
    }
    return caption;
}

ButtonLook LookOfButton(CommonBuildContext& ctx, const LayoutElement& record,
                        const std::string& caption) {
    CQKCommonDlg& d = ctx.dialog;
    ButtonLook look{record.Rect(), record, static_cast<int>(record.resourceId)};
    // A strip's record holds the whole strip; the button is one frame.
    if (record.frames > 1 && !RecordHoldsOneFrame(record)) {
        // A 400-pixel strip of 4 frames gives a 100-pixel button.
        look.rect.right = look.rect.left + record.w / static_cast<int>(record.frames);
    }
    const uint32_t id = record.id;
    // The volume page's check boxes show 5218 when checked: "Turn off audio"
    // while audio is off, "Frame Sync" while vertical sync is on.
    if (id == 30188) {
        look.resource = d.TurnOffAudio() ? 5218 : 5217;
    } else if (id == 30226) {
        look.resource = d.TurnOffVsync() ? 5217 : 5218;
    }
    // Only with the Russian catalogue, and only on the change-password and address pages, the
    // confirm button's left edge moves 30 pixels left, widening it.
    if (id == 10203 && (d.Type() == kDlgChangePassword || d.Type() == kDlgEnterAddress) &&
        RussianCatalogue(ctx.host)) {
        look.rect.left -= 30;
    }
    if (id == 10253 && Utf8Length(caption) > 11) {
        // Long translations of "Cancel" take the wider button picture: a
        // PNG strip of four 112-pixel frames.
        look.resource = 5171;
        // The resource type is zeroed before "PNG" is copied in, so no characters of the old type
        // remain after the three copied.
        std::fill(std::begin(look.picture.resourceType), std::end(look.picture.resourceType),
                  u'\0');
        std::copy_n(u"PNG", 3, look.picture.resourceType);
        look.picture.w = 448;
        look.rect.right = look.rect.left + 112;
    }
    return look;
}

void ChangeButtonPicture(CQKin& button, const ButtonLook& look) {
    // The PNG flag follows whether ChangePngImage succeeded; the bitmap path clears it, and
    // resource 0 leaves the button without a picture.
    if (look.picture.LoadsPng()) {
        button.SetPngSize(look.picture.w, look.picture.h);
        button.SetPngFlag(button.ChangePngImage(look.resource));
        return;
    }
    button.SetPngFlag(false);
    if (look.resource != 0) {
        button.LoadBitmapResource(look.resource);
    } else {
        button.ClearImage();
    }
}

// Each pair is a title string id and a column width; other types get no columns, and SetUpList
// then inserts none.
std::vector<ListColumnSpec> ListColumnsFor(int type) {
    switch (type) {
        case kDlgAccessPointConnect:
        case kDlgAccessPointSelect:
            return {{65252, 295}};
        case kDlgReceiverList:
            return {{65264, 120}, {65265, 175}};
        case kDlgProfileList:
            return {{65278, 100}};
        case kDlgProfileConnect:
            return {{65278, 250}};
        default:
            return {};
    }
}

std::unique_ptr<platform::ImageList> MakeAccessPointImages(const std::string& skinFolder) {
    // Ten pictures in the order of AccessPointImageIndex's results 0..9.
    static constexpr int kIds[] = {5098, 5099, 5100, 5101, 5102, 5103, 5104, 5105, 5106, 5107};
    platform::ImageLoader loader(skinFolder);
    return platform::ImageList::FromBitmapResources(loader, kIds);
}

int AccessPointImageIndex(int signal, int authentication) {
    // Five steps of signal, each upper bound inclusive: up to 20, 21 to 40,
    // 41 to 60, 61 to 80, above 80. The open networks' pictures follow.
    const int bars = signal <= 20 ? 0 : signal <= 40 ? 1 : signal <= 60 ? 2 : signal <= 80 ? 3 : 4;
    // Signal 55 with authentication 1 gives 2 + 5 = 7, the picture of 5105; any signal of 20 or
    // below, negatives included, gives 0 bars.
    return bars + (authentication == 1 ? 5 : 0);
}

std::string FillFirstPlaceholder(std::string_view text, std::string_view value) {
    std::string out(text);
    // Only the first %s is replaced, and a text without one comes back unchanged: "Key (%s)" with
    // "WPA" gives "Key (WPA)".
    const size_t at = out.find("%s");
    if (at != std::string::npos) {
        out.replace(at, 2, value);
    }
    return out;
}

std::string SecurityWord(int authentication) {
    // Authentication values other than 3, 6 and 0 give an empty word.
    switch (authentication) {
        case 3:
            return "WPA";
        case 6:
            return "WPA2";
        case 0:
            return "WEP";
        default:
            return "";
    }
}

bool RussianCatalogue(WidgetHost& host) {
    // Decided by what the current catalogue makes of "en": a result beginning with "ru" counts as
    // Russian.
    return host.TranslateText("en").starts_with("ru");
}

int BuildLayoutElements(CommonBuildContext& ctx) {
    std::vector<LayoutElement> table;
    // Returns -1 when the type has no layout table, and nothing is built then.
    if (!GetLayoutTable(ctx.dialog.Type(), table)) {
        return -1;
    }
    BuildLayoutElements(ctx, table);
    return 0;
}

void BuildLayoutElements(CommonBuildContext& ctx, std::span<const LayoutElement> table) {
    // Records are built in table order, so ctx.widgets keeps that order for the widgets that were
    // created.
    for (const LayoutElement& record : table) {
        const std::string cls = record.ClassName();
        if (cls == "CQKText") {
            BuildText(ctx, record);
        } else if (cls == "CQKImage") {
            BuildImage(ctx, record);
        } else if (cls == "CQKButton") {
            BuildButton(ctx, record);
        } else if (cls == "CQKListView") {
            BuildListView(ctx, record);
        } else if (cls == "CQKScrollbar") {
            BuildScrollbar(ctx, record);
        } else if (cls == "CEdit" || cls == "CListControl" || cls == "CQKIPController" ||
                   cls == "CRadio" || cls == "CCheckBox" || cls == "CCombo") {
            BuildControl(ctx, record, cls);
        }
        // Any other class makes nothing.
    }
}

}  // namespace ui
