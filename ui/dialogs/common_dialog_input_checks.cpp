// The common dialog refuses what the user typed wrong, in words: an address
// on the "Enter IP Address" page, the sender's own login code on "Change
// Password" and on the first start's box, a profile's name on the profile page, and a number above
// 255 in an address field. The page stays, the text in question selected, so that typing replaces
// it.
#include <limits>
#include <string>

#include "app/res/translator.h"
#include "platform/controls/edit.h"
#include "platform/controls/ip_address_control.h"
#include "platform/log.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/common_dialog_window.h"
#include "ui/dialogs/common_element_builder.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_types.h"
#include "ui/dialogs/typed_input_rules.h"

namespace ui {
namespace {

constexpr const char* kChecksArea = "dialog";
// The text boxes the checks read.
constexpr uint32_t kPromptEditId = 1005;
constexpr uint32_t kProfileNameId = 1011;
// The title of the boxes: "Warning".
constexpr uint32_t kWarningTitleId = 65292;

std::string TranslateText(const char* english) {
    return appres::Translator::Translate(std::string_view(english));
}

// Why `typed` is no receiver's address, in the user's language.
std::string AddressRefusal(const TypedAddress& typed) {
    switch (typed.check) {
        case AddressCheck::kEmpty:
            return TranslateText(
                "Please enter the receiver's IP address, for example 192.168.1.100.");
        case AddressCheck::kOutOfRange:
            return FillFirstPlaceholder(
                TranslateText("%s is not a valid IP address: each of its four numbers must be "
                              "between 0 and 255."),
                typed.trimmed);
        case AddressCheck::kNotAReceiver:
            return FillFirstPlaceholder(
                TranslateText("%s cannot be a receiver's address. Please enter the address the "
                              "receiver shows."),
                typed.trimmed);
        case AddressCheck::kNotAnAddress:
        case AddressCheck::kValid:
            break;
    }
    return FillFirstPlaceholder(
        TranslateText("%s is not an IP address. Please enter four numbers from 0 to 255 "
                      "separated by dots, for example 192.168.1.100."),
        typed.trimmed);
}

}  // namespace

void CommonDialogWindow::RefuseTypedText(uint32_t id, const std::string& reason) {
    platform::Log(platform::LogLevel::kInfo, kChecksArea, "typed text refused: %s", reason.c_str());
    ShowBox(kDlgMessageBox, LoadTranslatedString(kWarningTitleId), reason);
    // Back in the box, its text selected: what is typed next replaces it.
    if (auto* edit = m_controls ? m_controls->Get<platform::Edit>(id) : nullptr) {
        edit->SetFocus();
        edit->SetSelection(0, std::numeric_limits<size_t>::max());
    }
}

bool CommonDialogWindow::AcceptPromptInput() {
    switch (m_dialog.Type()) {
        case kDlgEnterAddress: {
            const TypedAddress typed = CheckTypedAddress(ControlText(kPromptEditId));
            if (typed.check != AddressCheck::kValid) {
                RefuseTypedText(kPromptEditId, AddressRefusal(typed));
                return false;
            }
            // The page's reader takes the address without the blanks.
            if (auto* edit =
                    m_controls ? m_controls->Get<platform::Edit>(kPromptEditId) : nullptr) {
                edit->SetText(typed.trimmed);
            }
            return true;
        }
        case kDlgChangePassword:
        case kDlgSetPassword:
            if (!IsValidOwnLoginCode(ControlText(kPromptEditId))) {
                RefuseTypedText(kPromptEditId,
                                TranslateText("The login code must be six digits (0 to 9)."));
                return false;
            }
            return true;
        case kDlgProfileEdit:
            if (!IsUsableProfileName(ControlText(kProfileNameId))) {
                RefuseTypedText(kProfileNameId,
                                TranslateText("Please enter a name for the profile."));
                return false;
            }
            return true;
        default:
            return true;
    }
}

void CommonDialogWindow::RefuseAddressValue(uint32_t id, int64_t value) {
    platform::Log(platform::LogLevel::kInfo, kChecksArea, "address field: %lld refused",
                  static_cast<long long>(value));
    ShowBox(kDlgMessageBox, LoadTranslatedString(kWarningTitleId),
            FillFirstPlaceholder(TranslateText("%s is not a valid entry. Please specify a value "
                                               "between 0 and 255."),
                                 std::to_string(value)));
    // The field keeps the keyboard, 255 selected.
    if (auto* ip = m_controls ? m_controls->Get<platform::IpAddressControl>(id) : nullptr) {
        ip->SetFocus();
    }
}

}  // namespace ui
