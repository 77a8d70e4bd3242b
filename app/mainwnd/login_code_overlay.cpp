#include "app/mainwnd/login_code_overlay.h"

#include <algorithm>

#include "app/res/translator.h"
#include "platform/draw/painter.h"
#include "platform/draw/surface.h"
#include "platform/draw/text_layout.h"

namespace pemuapp {
namespace {

constexpr platform::Argb kBlack{0xFF000000u};
constexpr platform::Argb kOverlayInk{0xFFFFFFFFu};

}  // namespace

LoginCodeOverlay::LoginCodeOverlay(platform::WindowManager& wm, int dpi) : m_wm(wm), m_dpi(dpi) {}

LoginCodeOverlay::~LoginCodeOverlay() {
    Hide();
}

bool LoginCodeOverlay::Show(const std::string& code) {
    Hide();
    m_code = code;
    m_labelFont = std::make_unique<platform::TextStyle>();
    m_labelFont->family = "Arial";
    m_labelFont->pixelSize = OverlayLabelHeight(m_dpi);
    m_labelFont->weight = 600;
    m_labelFont->singleLine = true;
    m_size = Measure();
    platform::WindowOptions o = platform::PopupWindowOptions(
        {}, platform::Rect::FromXywh(0, 0, m_size.width, m_size.height), this);
    o.className = kOverlayClass;
    o.visible = true;
    m_window = m_wm.Create(o);
    return static_cast<bool>(m_window);
}

std::string LoginCodeOverlay::Label() {
    return " " + appres::Translator::Translate(std::string_view("LOGIN CODE:")) + " ";
}

platform::TextStyle LoginCodeOverlay::CodeFont() const {
    platform::TextStyle codeFont = *m_labelFont;
    codeFont.pixelSize = OverlayCodeHeight(m_dpi);
    return codeFont;
}

platform::Size LoginCodeOverlay::Measure() const {
    const platform::Size label = platform::MeasureText(Label(), *m_labelFont);
    const platform::Size code = platform::MeasureText(m_code, CodeFont());
    return {std::max(kOverlayWidth, label.width + code.width + kOverlayEndMargin),
            std::max(kOverlayHeight, code.height)};
}

int LoginCodeOverlay::Hide() {
    int result = 0;
    if (m_window) {
        // The window first: nothing paints with a font that is gone.
        result = m_wm.Destroy(m_window) ? 1 : 0;
        m_window = {};
    }
    m_labelFont.reset();
    return result;
}

int64_t LoginCodeOverlay::OnMessage(platform::WindowId self, const platform::Message& msg) {
    switch (msg.kind) {
        case platform::MessageKind::kCreate:
            m_wm.SetTimer(self, kOverlayTimerId, 50);
            return 0;
        case platform::MessageKind::kTimer:
            if (msg.code == kOverlayTimerId) {
                m_wm.Invalidate(self);
            }
            return 0;
        case platform::MessageKind::kPaint:
            Paint();
            return 0;
        default:
            return kDefault;
    }
}

void LoginCodeOverlay::Paint() {
    if (!m_labelFont) {
        return;
    }
    // The label follows the language: the window grows (or shrinks) with it.
    const platform::Size size = Measure();
    if (size.width != m_size.width || size.height != m_size.height) {
        m_size = size;
        m_wm.Move(m_window, platform::Rect::FromXywh(0, 0, m_size.width, m_size.height));
    }
    auto surface = platform::Surface::Create(m_size.width, m_size.height);
    if (!surface) {
        return;
    }
    const platform::Rect all{0, 0, m_size.width, m_size.height};
    {
        platform::Painter p(*surface);
        p.FillRect(all, kBlack);
        const platform::TextResult label = p.DrawText(
            Label(), platform::Rect{0, 15, m_size.width, m_size.height}, *m_labelFont, kOverlayInk);
        p.DrawText(m_code, platform::Rect{label.width, 0, m_size.width, m_size.height}, CodeFont(),
                   kOverlayInk);
    }
    m_wm.Present(m_window, *surface, all);
}

}  // namespace pemuapp
