#include "ui/dialogs/common_dialog_placement.h"

#include "ui/dialogs/dialog_types.h"

namespace ui {
namespace {

using platform::Rect;

Rect CentredOn(const Rect& area, int w, int h) {
    return Rect::FromXywh(area.left + (area.Width() - w) / 2, area.top + (area.Height() - h) / 2, w,
                          h);
}

Rect ReferenceOrScreen(std::optional<Rect> reference, const Rect& screen, int w, int h) {
    return CentredOn(reference ? *reference : screen, w, h);
}

}  // namespace

std::string CommonDialogTitle(int type, TitleTranslator translate) {
    switch (type) {
        case kDlgReconnectNotice:
            return translate("Auto Reconnecting");
        case kDlgInfoBox:
            return "Info";
        case kDlgLookingForReceiver:
            return "Pemu ";
        case kDlgBusyBox:
            return translate("Pemu") + " ";
        case kDlgLoginCodePrompt:
            return "Login_Code";
        case kDlgEnterAddress:
            return "Login_IP";
        case kDlgAudioSettings:
            return "Audio";
        case kDlgLanguageMenu:
            return "Language";
        default:
            return translate("Pemu");
    }
}

CommonWindowSpec CommonWindowSpecFor(int type, const Rect& screen, std::optional<Rect> reference,
                                     std::optional<Rect> parent, TitleTranslator translate) {
    CommonWindowSpec s;
    s.title = CommonDialogTitle(type, translate);
    s.appWindow = type != kDlgReconnectNotice && type != kDlgInfoBox && type != kDlgBusyBox &&
                  type != kDlgLanguageMenu;
    auto onScreen = [&](int w, int h) { s.rect = CentredOn(screen, w, h); };
    switch (type) {
        case kDlgAccessPointConnect:
        case kDlgAccessPointSelect:
            onScreen(350, 222);
            s.topmost = true;
            break;
        case kDlgReceiverList:
            onScreen(350, 222);
            break;
        case kDlgEmptyPage:
            onScreen(365, 145);
            break;
        case kDlgNetworkSecurity:
        case kDlgAbout:
        case kDlgProfileEdit:
        case kDlgProfileList:
        case kDlgProfileSecurity:
        case kDlgProfileConnect:
        case kDlgQuickConnect:
            onScreen(350, 199);
            break;
        case kDlgReceiverPassword:
        case kDlgLoginCodePrompt:
        case kDlgChangePassword:
        case kDlgEnterAddress:
            s.foreground = true;
            s.rect = ReferenceOrScreen(reference, screen, 270, 130);
            break;
        case kDlgOkCancelBox:
        case kDlgOkCancelScreenBox:
        case kDlgMessageBox:
        case kDlgEmptyBox:
        case kDlgDontAskBox:
            onScreen(453, 148);
            s.topmost = true;
            break;
        case kDlgWideMessageBox:
            s.rect = Rect::FromXywh((screen.Width() - 479) / 2 + screen.left,
                                    screen.top + (screen.Height() - 178) / 2, 459, 178);
            s.topmost = true;
            break;
        case kDlgReconnectNotice:
            onScreen(320, 86);
            if (parent) {
                s.rect = *parent;
                s.region = platform::Region::FromRoundRect(Rect{0, 0, 239, 65}, 9, 9);
                s.alpha = 220;
            }
            break;
        case kDlgDockImage:
            onScreen(526, 230);
            s.region = platform::Region::FromRect(Rect{0, 0, 526, 230});
            s.topmost = true;
            break;
        case kDlgScreenMessageBox:
            onScreen(340, 128);
            break;
        case kDlgApClientConfig:
            onScreen(515, 309);
            break;
        case kDlgSoftwareUpdate:
            onScreen(340, 128);
            s.topmost = true;
            break;
        case kDlgInfoBox:
        case kDlgBusyBox:
            s.rect = ReferenceOrScreen(reference, screen, 340, 128);
            break;
        case kDlgSelectReceiver:
            onScreen(525, 305);
            break;
        case kDlgLookingForReceiver:
            s.foreground = true;
            onScreen(526, 230);
            break;
        case kDlgMainMenu:
            onScreen(526, 400);
            break;
        case kDlgAudioSettings:
            s.rect = ReferenceOrScreen(reference, screen, 270, 148);
            break;
        case kDlgSetPassword:
            onScreen(526, 230);
            break;
        case kDlgLanguageMenu:
            s.foreground = true;
            if (reference) {
                s.rect = Rect::FromXywh(reference->left + 12, reference->top + 102, 141, 222);
            } else {
                // The menu's top stays where a 46-pixel window would be centred.
                s.rect = Rect::FromXywh(screen.left + (screen.Width() - 141) / 2,
                                        screen.top + (screen.Height() - 46) / 2, 141, 222);
            }
            break;
        default:
            onScreen(368, 266);
            break;
    }
    return s;
}

std::optional<ShowPlacement> ShowTimePlacement(int type, const Rect& screen,
                                               std::optional<Rect> reference) {
    switch (type) {
        case kDlgOkCancelBox:
        case kDlgMessageBox:
            if (reference) {
                return ShowPlacement{CentredOn(*reference, 340, 128), false};
            }
            return ShowPlacement{CentredOn(screen, 340, 128), true};
        case kDlgOkCancelScreenBox:
        case kDlgEmptyBox:
        case kDlgDontAskBox:
            return ShowPlacement{CentredOn(screen, 340, 128), true};
        case kDlgWideMessageBox:
            return ShowPlacement{Rect::FromXywh(screen.left + (screen.Width() - 479) / 2,
                                                screen.top + (screen.Height() - 178) / 2, 459, 178),
                                 true};
        default:
            return std::nullopt;
    }
}

}  // namespace ui
