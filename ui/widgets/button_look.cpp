/*
 * Pure appearance rules for the skinned buttons, keyed by control id or element name: which frame
 * of a strip to draw, the fill of flat buttons, the text colour for each state and choice, and the
 * horizontal limits and snap point of draggable knobs. The two choice pairs turn blue according to
 * the firstChoice and secondChoice values the caller passes in.
 */
#include "ui/widgets/button_look.h"

#include <algorithm>
#include <initializer_list>

#include "ui/widgets/language_menu_hook.h"

namespace ui {
namespace {

using platform::Argb;

constexpr Argb kWhite{0xFFFFFFFFu};
constexpr Argb kAccent{0xFF1A6BBCu};  // the program's blue
constexpr Argb kActiveFill{0xFF0073A9u};

// An opaque grey with equal red, green and blue.
constexpr Argb Grey(uint8_t level) {
    return Argb::FromArgb(0xFF, level, level, level);
}

bool OneOf(uint32_t id, std::initializer_list<uint32_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The flat buttons with a blue active look (the first-start box's ENTER and
// SKIP among them: they take input from the start, so they look it).
bool IsBlueFlat(uint32_t id) {
    return OneOf(id, {30127, 30128, 20234, 20235, 10203, 30091, 30198, 30199});
}
bool IsActive(int state) {
    return state == kButtonHover || state == kButtonPressed;
}
// A frame count of zero or below counts as a single frame.
int OneIfNone(int frames) {
    return frames > 0 ? frames : 1;
}

// Whether button `id` of a choice pair is the chosen (blue) one.
std::optional<bool> ChoiceIsBlue(uint32_t id, int firstChoice, int secondChoice) {
    switch (id) {
        case 30155:
            return firstChoice == 0;
        case 30156:
            return firstChoice == 1;
        case 30157:
            return secondChoice == 0;
        case 30158:
            return secondChoice == 1;
        default:
            return std::nullopt;
    }
}

}  // namespace

// The alternate inactive state counts as inactive. A four-frame strip uses the state as its frame
// index, unless alwaysFirstFrame is set. For two frames, a nonzero fixedFrame of 1 or 2 picks
// frame 0 or 1; otherwise pressed gives 1, inactive gives 0 and any other state is used as the
// index. Every other frame count draws frame 0.
int ButtonFrame(int frames, int state, int fixedFrame, bool alwaysFirstFrame) {
    if (state == kButtonInactiveAlt) {
        state = kButtonInactive;
    }
    if (frames == 4) {
        return alwaysFirstFrame ? 0 : state;
    }
    if (frames == 2) {
        if (fixedFrame != 0) {
            return fixedFrame - 1;
        }
        return state == kButtonPressed ? 1 : (state == kButtonInactive ? 0 : state);
    }
    return 0;
}

bool IsFlatButton(uint32_t id, int frames) {
    return OneIfNone(frames) == 1 &&
           (IsBlueFlat(id) || id == 20230 || ChoiceIsBlue(id, -1, -1).has_value());
}

// Two-frame blue flat buttons switch to the active fill on hover or press. The single-frame rules
// are checked in order, so an id in an earlier set never reaches the choice test; for example, id
// 30155 with firstChoice 0 gets the accent fill.
std::optional<FlatLook> FlatButtonLook(uint32_t id, int frames, int state, int firstChoice,
                                       int secondChoice) {
    const int n = OneIfNone(frames);
    if (n == 2 && IsBlueFlat(id)) {
        return FlatLook{IsActive(state) ? kActiveFill : kWhite, Argb(0xFF1A6BBCu)};
    }
    if (n != 1) {
        return std::nullopt;
    }
    if (OneOf(id, {30127, 30128, 30198, 30199})) {
        return FlatLook{kWhite, Grey(0x95)};
    }
    if (OneOf(id, {10203, 30091, 20234, 20235})) {
        return FlatLook{kActiveFill, Grey(0xE6)};
    }
    if (id == 20230) {
        return FlatLook{kWhite, std::nullopt};
    }
    if (std::optional<bool> blue = ChoiceIsBlue(id, firstChoice, secondChoice)) {
        return FlatLook{*blue ? kAccent : kWhite, Grey(0xAE)};
    }
    return std::nullopt;
}

// Later rules override earlier ones. An inactive 30157 with secondChoice 0 ends up white rather
// than grey, and language-menu entries are checked last, so they are always accent.
Argb ButtonTextColour(const ButtonTextInput& in) {
    const int state = in.state == kButtonInactiveAlt ? kButtonInactive : in.state;
    Argb c = in.textColour;
    if (state == kButtonInactive) {
        c = in.name == "PROFILE_CONNECT_BUTTON" ? Argb(0xFF000000u) : Grey(0x7D);
    }
    if ((in.id == 10299 || in.id == 10300) && in.highlight) {
        c = Argb(0xFF005A91u);
    }
    if (in.frames > 1 && IsBlueFlat(in.id)) {
        c = IsActive(state) ? kWhite : kAccent;
    }
    if (std::optional<bool> blue = ChoiceIsBlue(in.id, in.firstChoice, in.secondChoice)) {
        c = *blue ? kWhite : Grey(0x90);
    }
    if (LanguageMenuHook::IsLanguageEntry(in.id)) {
        c = kAccent;
    }
    return c;
}

// The x limits within which each named knob may be dragged; any other element name gets none.
std::optional<KnobRange> KnobRangeFor(std::string_view elementName) {
    if (elementName == "VIDEOITEM_VOLUME_BALL") {
        return KnobRange{208, 256};
    }
    if (elementName == "VIDEOITEM_TIMER_BALL") {
        return KnobRange{57, 256};
    }
    if (elementName == "QKINMAIN_SPEEDY_BUTTON") {
        return KnobRange{154, 175};
    }
    if (elementName == "VOL_HANDLE_BUTTON") {
        return KnobRange{60, 198};
    }
    return std::nullopt;
}

int ClampToKnob(int x, const KnobRange& range) {
    return std::clamp(x, range.low, range.high);
}

// Measured from the speedy knob's low limit of 154. A left edge of 168 lies 14 in and snaps to 21,
// the top of its range, while 160 lies only 6 in and returns 0, as does any offset above 21.
int SpeedySnapPosition(int leftEdge) {
    const int into = leftEdge - 154;
    return into >= 11 && into <= 21 ? 21 : 0;
}

}  // namespace ui
