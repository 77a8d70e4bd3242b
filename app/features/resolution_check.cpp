#include "app/features/resolution_check.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/features/feature_host.h"
#include "app/res/translator.h"
#include "app/settings/sender_settings.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"

namespace pemuapp {
namespace {

constexpr int kFullHdWidth = 1920, kFullHdHeight = 1080;

}  // namespace

void ResolutionCheck::Run() {
    if (!m_host.Settings().showResolutionConfirm) {
        return;
    }
    const std::vector<std::pair<int, int>> modes = m_host.DisplayModes();
    if (std::find(modes.begin(), modes.end(), std::pair(kFullHdWidth, kFullHdHeight)) ==
        modes.end()) {
        return;  // the display cannot switch to it
    }
    const platform::Size screen = m_host.PrimaryScreenSize();
    if (screen.width == kFullHdWidth && screen.height == kFullHdHeight) {
        return;
    }
    // The catalogue text is never used as a format: its two numbers are
    // put in by hand.
    std::string text = appres::Translator::LoadString(65436);
    for (const char* number : {"1920", "1080"}) {
        const size_t at = text.find("%d");
        if (at != std::string::npos) {
            text.replace(at, 2, number);
        }
    }
    ui::CQKCommonDlg box(m_host.DialogEnv());
    box.SetType(ui::kDlgDontAskBox);
    box.SetTitleText(appres::Translator::LoadString(65292));
    box.SetMessageText(text);
    box.SetReference(m_host.MainWindowId());
    const bool ok = m_host.DialogEnv().runner->DoModal(box) == ui::kIdOk;
    m_host.MutableSettings().changeResolution = ok;
    m_host.WriteSetting("ChangeResolution", ok ? "true" : "false");
}

}  // namespace pemuapp
