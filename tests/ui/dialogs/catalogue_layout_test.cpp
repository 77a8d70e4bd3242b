// Every page of the common dialog laid out in every language catalogue, at
// the font the dialogs use: each caption shows whole at the size it is
// drawn, a caption drawn smaller to fit is not much smaller than the
// captions of its row, and a label keeps clear of the field beside it.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/res/language_table.h"
#include "platform/controls/button.h"
#include "platform/draw/text_layout.h"
#include "tests/ui/dialogs/caption_check.h"
#include "tests/ui/dialogs/common_dialog_test_support.h"
#include "ui/dialogs/common_layout_tables.h"
#include "ui/dialogs/ctv_expand_dlg.h"
#include "ui/dialogs/tv_expand_window.h"
#include "ui/widgets/qk_text.h"

namespace dialogtest {
namespace {

using ui::CommonDialogWindow;
using ui::CQKCommonDlg;

// How much smaller than its neighbours a caption may be drawn (when it is
// not that small in English already).
constexpr int kNeighbourSlack = 2;
// The room between a label's text and the field beside it.
constexpr int kLabelGap = 4;

// The pieces a line may not break inside: the text between blanks, and in
// Chinese and Japanese the clauses between punctuation marks (a break
// inside a word such as a katakana loan word reads as a fault).
std::vector<std::string> Words(const std::string& text) {
    static const char* const kBreaks[] = {" ", "。", "、", "，", "「", "」", "“", "”", "："};
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.size();
        size_t skip = 0;
        for (const char* mark : kBreaks) {
            const size_t at = text.find(mark, start);
            if (at < end) {
                end = at;
                skip = std::string_view(mark).size();
            }
        }
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + skip;
    }
    return words;
}

bool SameRow(const platform::Rect& a, const platform::Rect& b) {
    const int middle = (a.top + a.bottom) / 2;
    return middle >= b.top && middle < b.bottom;
}

// Side by side on a row, or one above the other in a column of labels.
bool Neighbours(const platform::Rect& a, const platform::Rect& b) {
    return SameRow(a, b) || (a.left == b.left && a.right == b.right);
}

class CatalogueLayoutTest : public CommonDialogTest {
protected:
    // A page of `type` with the texts its creators give it.
    CommonDialogWindow& Page(int type) {
        CQKCommonDlg& d = Dialog(type);
        d.SetTitleText(appres::Translator::Translate(std::string_view("Warning")));
        d.SetMessageText(appres::Translator::Translate(
            std::string_view("The security keys entered are not identical. Please check again.")));
        d.SetReceiverName("Meeting room");
        return Open(d);
    }
    void Close(CommonDialogWindow& w) {
        wm->Destroy(w.Window());
        Pump();
    }
};

// The sizes each page's captions take in English, by control id.
using Sizes = std::map<uint32_t, int>;

// No caption drawn more than kNeighbourSlack smaller than a caption of the
// same kind beside it (in its row, or in its column of labels), unless it is
// that small in English.
void ExpectNeighboursEven(CommonDialogWindow& w, const Sizes& english, const std::string& what) {
    std::vector<ui::CQKin*> shown;
    for (const ui::WidgetPtr<>& widget : w.Widgets()) {
        if (!widget->Caption().empty() && widget->VisibleFlag() &&
            english.contains(widget->ControlId())) {
            shown.push_back(widget.get());
        }
    }
    for (ui::CQKin* a : shown) {
        for (ui::CQKin* b : shown) {
            if (a == b || a->ClassNameText() != b->ClassNameText() ||
                !Neighbours(a->GetRect(), b->GetRect())) {
                continue;
            }
            const int least = std::min(b->TextSize(), english.at(a->ControlId()));
            EXPECT_GE(a->TextSize(), least - kNeighbourSlack)
                << what << " " << a->ElementName() << " \"" << a->Caption() << "\" at "
                << a->TextSize() << " px beside " << b->ElementName() << " \"" << b->Caption()
                << "\" at " << b->TextSize() << " px";
        }
    }
}

// The text of a label ends kLabelGap before a field that starts to its
// right on its row.
void ExpectLabelsClearOfFields(CommonDialogWindow& w, int type, const std::string& what) {
    std::vector<ui::LayoutElement> table;
    ui::GetLayoutTable(type, table);
    for (const ui::WidgetPtr<>& widget : w.Widgets()) {
        if (widget->ClassNameText() != "CQKText" || widget->Caption().empty() ||
            !widget->VisibleFlag()) {
            continue;
        }
        const auto& text = static_cast<const ui::CQKText&>(*widget);
        const platform::Rect box = text.VisibleArea();
        const platform::Size line = ui::MeasureTextExtent(
            text.Caption(), text.FontFamily(), text.TextSize(), box.Width(), text.Weight());
        const uint8_t flags = text.FormatFlags();
        int inkRight = box.left + line.width;
        if (flags & ui::kTextRight) {
            inkRight = box.right;
        } else if (flags & ui::kTextCenter) {
            inkRight = (box.left + box.right + line.width) / 2;
        }
        for (const ui::LayoutElement& record : table) {
            // A standard control: an edit, the address fields.
            platform::Control* field = w.FindControl(record.id);
            if (w.FindWidget(record.id) || !field || !field->IsVisible()) {
                continue;
            }
            const platform::Rect r = field->GetRect();
            if (r.left < box.left || !SameRow(box, r)) {
                continue;
            }
            EXPECT_LE(inkRight + kLabelGap, r.left)
                << what << " " << text.ElementName() << " \"" << text.Caption() << "\" ends at "
                << inkRight << ", its field " << record.Name() << " starts at " << r.left;
        }
    }
}

// The captions of the page's standard buttons, check boxes and radio
// buttons fit the room beside their marks, at their font.
void ExpectControlCaptionsWhole(CommonDialogWindow& w, int type, const std::string& what) {
    std::vector<ui::LayoutElement> table;
    ui::GetLayoutTable(type, table);
    for (const ui::LayoutElement& record : table) {
        auto* button = dynamic_cast<platform::Button*>(w.FindControl(record.id));
        if (w.FindWidget(record.id) || !button || !button->IsVisible() || button->Text().empty()) {
            continue;
        }
        const platform::Rect room = button->CaptionBox(button->GetRect());
        const platform::Size size = platform::MeasureText(button->Text(), button->Font().Style());
        EXPECT_LE(size.width, room.Width()) << what << " " << record.Name() << " \""
                                            << button->Text() << "\" in " << room.Width() << " px";
    }
}

TEST_F(CatalogueLayoutTest, EveryPageFitsItsCaptionsInEveryCatalogue) {
    ASSERT_TRUE(appres::Translator::BindCatalogs(testsupport::CatalogFolder()));
    std::map<int, Sizes> english;
    appres::Translator::SelectLanguage("");
    for (int type = 1; type <= 39; ++type) {
        if (ui::LayoutTableOf(type).empty()) {
            continue;
        }
        CommonDialogWindow& w = Page(type);
        for (const ui::WidgetPtr<>& widget : w.Widgets()) {
            english[type][widget->ControlId()] = widget->TextSize();
        }
        Close(w);
    }
    for (const appres::LanguageEntry& language : appres::LanguageTable()) {
        appres::Translator::SelectLanguage(language.code);
        for (const auto& [type, sizes] : english) {
            const std::string what = std::string(language.code) + " type " + std::to_string(type);
            CommonDialogWindow& w = Page(type);
            const platform::Rect window = *wm->GetRect(w.Window());
            ui::ExpectCaptionsWhole(w, window, what, true);
            ExpectNeighboursEven(w, sizes, what);
            ExpectLabelsClearOfFields(w, type, what);
            ExpectControlCaptionsWhole(w, type, what);
            Close(w);
        }
    }
}

// The screen-offset dialog in every catalogue: its buttons' captions fit on
// one line, its labels wrap between words within their places.
TEST_F(CatalogueLayoutTest, TheScreenOffsetDialogFitsItsCaptionsInEveryCatalogue) {
    ASSERT_TRUE(appres::Translator::BindCatalogs(testsupport::CatalogFolder()));
    for (const appres::LanguageEntry& language : appres::LanguageTable()) {
        appres::Translator::SelectLanguage(language.code);
        ui::CTVExpandDlg d;
        ui::TvExpandWindow w(d);
        ASSERT_TRUE(w.Create());
        for (platform::Control* control : w.Controls()->Controls()) {
            const std::string text = control->Text();
            const bool label = control->Kind() == platform::ControlKind::kStatic;
            auto* button = dynamic_cast<platform::Button*>(control);
            if (text.empty() || (!label && !button)) {
                continue;
            }
            const platform::Rect room =
                button ? button->CaptionBox(control->GetRect()) : control->GetRect();
            platform::TextStyle style = control->Font().Style();
            style.wordWrap = label;  // labels wrap, as they are drawn
            const platform::Size size =
                platform::MeasureText(text, style, label ? room.Width() : -1);
            bool wordsFit = true;
            for (const std::string& word : Words(text)) {
                wordsFit = wordsFit &&
                           (!label || platform::MeasureText(word, style).width <= room.Width());
            }
            EXPECT_TRUE(size.width <= room.Width() && size.height <= room.Height() && wordsFit)
                << language.code << " " << control->Id() << " \"" << text << "\": " << size.width
                << " x " << size.height << " in " << room.Width() << " x " << room.Height();
        }
    }
}

}  // namespace
}  // namespace dialogtest
