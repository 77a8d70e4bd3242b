/*
 * Turns a click's control id, a dialog type or two key texts into a decision value for the common
 * dialog, with no side effects. ClassifyClick matches exact ids first and falls back on id ranges.
 * ClassifyEnter and DefaultButtonOf key on the dialog type alone, and DefaultButtonOf returns ids
 * that ClassifyClick maps to their own actions. CheckSecurityKey compares and measures the two key
 * texts, and DialogMovesByDrag lists the types that stay put.
 */
#include "ui/dialogs/common_dispatch.h"

#include "ui/dialogs/dialog_types.h"

namespace ui {

// Ids listed in the switch win over the ranges below, so 10203, 10218, 20234 and others that lie
// inside the kOk ranges keep their own actions.
ClickAction ClassifyClick(uint32_t id, int type) {
    switch (id) {
        case 10019:
            return ClickAction::kCancel;
        case 10020:
        case 10261:
            return ClickAction::kSelectedRowOk;
        case 10021:
            return ClickAction::kCancel;
        case 10203:
            return ClickAction::kConfirmPrompt;
        case 10218:
        case 30042:
            return ClickAction::kOkResult1;
        case 10223:
            return ClickAction::kRefreshReceivers;
        case 10243:
            return ClickAction::kProfileConnect;
        case 10247:
            return ClickAction::kProfileKey;
        // Every type other than kDlgProfileSecurity gets kOk here.
        case 10248:
            // The profile security page's OK; the profile manager's OK of
            // the same id just confirms.
            return type == kDlgProfileSecurity ? ClickAction::kProfileSecurityOk : ClickAction::kOk;
        case 10254:
            return ClickAction::kQuickConnectSave;
        case 10258:
            return ClickAction::kScanAccessPoints;
        case 10266:
            return ClickAction::kKeyCheck;
        case 10269:
        case 10270:
        case 10271:
        case 10272:
            return ClickAction::kProfileCommand;
        case 10280:
            return ClickAction::kManualConnect;
        case 10313:
            return ClickAction::kMessageCancel;
        case 10334:
            return ClickAction::kApClientApply;
        case 10336:
            return ClickAction::kApClientChoose;
        case 10365:
            return ClickAction::kUpdateDownload;
        case 10379:
            return ClickAction::kDontAskToggle;
        case 10217:
        case 10242:
        case 10253:
        case 10260:
        case 10262:
        case 10267:
        case 10333:
        case 10335:
        case 10364:
        case 20235:
        case 30091:
            return ClickAction::kCancelResult2;
        case 10273:
        case 10275:
            return ClickAction::kCancelThenResult0;
        case 20230:
            return ClickAction::kChangePassword;
        case 20234:
            return ClickAction::kVolumeConfirm;
        case 20236:
            return ClickAction::kLanguageMenu;
        case 30127:
            return ClickAction::kTroubleshoot;
        case 30128:
            return ClickAction::kManualAdd;
        case 30129:
            return ClickAction::kPageExit;
        case 30153:
            return ClickAction::kNone;
        case 30186:
            return ClickAction::kVolumeMinimum;
        case 30187:
            return ClickAction::kVolumeMaximum;
        case 30188:
            return ClickAction::kTurnOffAudio;
        case 30198:
            return ClickAction::kSetPasswordEnter;
        case 30199:
        case 30203:
        case 30213:
            return ClickAction::kCancel;
        case 30212:
            return ClickAction::kMinimise;
        case 30226:
            return ClickAction::kFrameSync;
        default:
            break;
    }
    // Checked before the kOk ranges, which contain 20238..20247 and 30176..30179; with the order
    // swapped, language entries and tiles would become kOk.
    if (id >= 20238 && id <= 20247) {
        return ClickAction::kLanguageEntry;
    }
    if (id >= 30176 && id <= 30179) {
        return ClickAction::kTileChosen;
    }
    // Ids in the gaps fall through to kNone: 10300 and 20237 give kOk, 20000 and 30300 give kNone,
    // and any id below 10203 gives kOk.
    if ((id >= 10203 && id <= 10379) || (id >= 20234 && id <= 20247) ||
        (id >= 30042 && id <= 30226) || id < 10203) {
        return ClickAction::kOk;
    }
    return ClickAction::kNone;
}

// Keyed on the dialog type only; every type not listed ends with result code 1 and cancel.
EnterAction ClassifyEnter(int type) {
    switch (type) {
        case kDlgAccessPointConnect:
        case kDlgReceiverList:
        case kDlgAccessPointSelect:
            return EnterAction::kSelectedRowOk;
        case kDlgNetworkSecurity:
            return EnterAction::kKeyCheck;
        case kDlgReceiverPassword:
            return EnterAction::kStorePasswordOk;
        case kDlgLoginCodePrompt:
        case kDlgChangePassword:
            return EnterAction::kStorePasswordCloseShadowOk;
        case kDlgEnterAddress:
            return EnterAction::kStoreAddressOk;
        case kDlgProfileSecurity:
            return EnterAction::kProfileKeyOk;
        case kDlgProfileConnect:
            return EnterAction::kProfileOk;
        case kDlgQuickConnect:
            return EnterAction::kQuickConnectOk;
        case kDlgScreenMessageBox:
        case kDlgApClientConfig:
            return EnterAction::kOk;
        case kDlgSoftwareUpdate:
        case kDlgLookingForReceiver:
            return EnterAction::kSwallow;
        default:
            return EnterAction::kResult1Cancel;
    }
}

// Each id returned is one that ClassifyClick maps to its own action: 10254 to kQuickConnectSave,
// 10334 to kApClientApply, 20234 to kVolumeConfirm and 30198 to kSetPasswordEnter.
uint32_t DefaultButtonOf(int type) {
    switch (type) {
        case kDlgProfileEdit:
            return 10254;
        case kDlgApClientConfig:
            return 10334;
        case kDlgAudioSettings:
            return 20234;
        case kDlgSetPassword:
            return 30198;
        default:
            return 0;
    }
}

KeyCheck CheckSecurityKey(std::string_view key, std::string_view confirmation) {
    // Both texts are cut to kMaxKeyChars first, so keys that differ only after 125 characters
    // compare equal, and such a key then fails the length test.
    key = key.substr(0, kMaxKeyChars);
    confirmation = confirmation.substr(0, kMaxKeyChars);
    // Equality is tested before length, so two different keys of a wrong length report
    // kNotIdentical, not kBadLength.
    if (key != confirmation) {
        return KeyCheck::kNotIdentical;
    }
    // WEP keys have 5 characters, WPA pass phrases 8 to 64.
    if (key.size() == 5 || (key.size() >= 8 && key.size() <= 64)) {
        return KeyCheck::kAccepted;
    }
    // Two empty texts, 6 or 7 characters, or 65 and more characters all end here.
    return KeyCheck::kBadLength;
}

// Every type not listed can be dragged.
bool DialogMovesByDrag(int type) {
    switch (type) {
        case kDlgReceiverPassword:
        case kDlgReconnectNotice:
        case kDlgLoginCodePrompt:
        case kDlgChangePassword:
        case kDlgEnterAddress:
        case kDlgAudioSettings:
            return false;
        default:
            return true;
    }
}

}  // namespace ui
