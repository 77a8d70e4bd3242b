// The types of the common dialog (CQKCommonDlg::SetType): which layout
// table, title, size, timers and key handling a dialog gets. The numbers are
// the dialog's own (recorded runners and tests see them); types 22 to 24 and
// 36 name no dialog of this program. Plain constants.
#pragma once

namespace ui {

enum DialogType : int {
    kDlgAccessPointConnect = 1,   // "Connect to an Access Point": the PC's access points
    kDlgReceiverList = 2,         // "Available Remote Box List": receivers, connect, manual
    kDlgEmptyPage = 3,            // no elements
    kDlgNetworkSecurity = 4,      // "Network Security": key and confirmation
    kDlgAbout = 5,                // product name and version, notice, icon
    kDlgReceiverPassword = 6,     // "Enter Password" for a receiver, with its name
    kDlgProfileEdit = 7,          // "Profile Manager": one connection profile
    kDlgOkCancelBox = 8,          // message box with OK and Cancel, on its reference
    kDlgOkCancelScreenBox = 9,    // message box with OK and Cancel, on the screen
    kDlgMessageBox = 10,          // message box with OK, on its reference
    kDlgEmptyBox = 11,            // message box without elements
    kDlgWideMessageBox = 12,      // wide message box with OK
    kDlgProfileList = 13,         // "Profile Manager": the list, add, remove, edit
    kDlgProfileSecurity = 14,     // a profile's "Network Security" key and confirmation
    kDlgProfileConnect = 15,      // "Profile Connect": a profile to connect with
    kDlgReconnectNotice = 16,     // "Auto Reconnecting" with Cancel
    kDlgDockImage = 17,           // dock image, closes itself after 2 s
    kDlgQuickConnect = 18,        // "Quick Connect": SSID, receiver address, user name
    kDlgAccessPointSelect = 19,   // "Select an Access Point": OK and Cancel
    kDlgScreenMessageBox = 20,    // message box with OK, on the screen; Enter confirms
    kDlgApClientConfig = 21,      // "WiFi AP-Client Configuration" of the receiver
    kDlgSoftwareUpdate = 25,      // "Software Update" offer with Download
    kDlgInfoBox = 26,             // "Info" box without buttons
    kDlgSelectReceiver = 27,      // select-receiver menu: four tiles with names
    kDlgLookingForReceiver = 28,  // looking for receivers: dots, troubleshoot, manual add
    kDlgMainMenu = 29,            // four receiver tiles, device name and list
    kDlgLoginCodePrompt = 30,     // "Enter Password" for a receiver's code, with a tip
    kDlgChangePassword = 31,      // "Enter Password": this sender's new login code
    kDlgEnterAddress = 32,        // "Enter IP Address"
    kDlgAudioSettings = 33,       // volume, audio and frame sync, language, password
    kDlgBusyBox = 34,             // box without buttons that its work closes
    kDlgSetPassword = 35,         // "SET PASSWORD" welcome page
    kDlgDeviceList = 37,          // the device list view alone
    kDlgDontAskBox = 38,          // message box with "Don't ask me again", OK, Cancel
    kDlgLanguageMenu = 39,        // language menu: ten languages
};

// Every type, in order; the numbers between and around them name none.
inline constexpr DialogType kDialogTypes[] = {
    kDlgAccessPointConnect,
    kDlgReceiverList,
    kDlgEmptyPage,
    kDlgNetworkSecurity,
    kDlgAbout,
    kDlgReceiverPassword,
    kDlgProfileEdit,
    kDlgOkCancelBox,
    kDlgOkCancelScreenBox,
    kDlgMessageBox,
    kDlgEmptyBox,
    kDlgWideMessageBox,
    kDlgProfileList,
    kDlgProfileSecurity,
    kDlgProfileConnect,
    kDlgReconnectNotice,
    kDlgDockImage,
    kDlgQuickConnect,
    kDlgAccessPointSelect,
    kDlgScreenMessageBox,
    kDlgApClientConfig,
    kDlgSoftwareUpdate,
    kDlgInfoBox,
    kDlgSelectReceiver,
    kDlgLookingForReceiver,
    kDlgMainMenu,
    kDlgLoginCodePrompt,
    kDlgChangePassword,
    kDlgEnterAddress,
    kDlgAudioSettings,
    kDlgBusyBox,
    kDlgSetPassword,
    kDlgDeviceList,
    kDlgDontAskBox,
    kDlgLanguageMenu,
};
inline constexpr int kFirstDialogType = kDlgAccessPointConnect;
inline constexpr int kLastDialogType = kDlgLanguageMenu;

// Whether `type` is one of the types above.
constexpr bool IsDialogType(int type) {
    for (DialogType known : kDialogTypes) {
        if (known == type) {
            return true;
        }
    }
    return false;
}

}  // namespace ui
