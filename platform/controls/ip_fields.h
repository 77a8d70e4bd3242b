// The four number fields of an IPv4 address entry and what typing does to
// them, without a window.
//
// Each field holds up to three digits; a user types an address as it reads.
// Entering a field (a click, the keyboard, a dot) selects it whole, so that
// typing replaces it. The third digit of a field moves on by itself, and so
// does '.' typed after digits (right after that move, or in an empty field,
// it does nothing, so that "192.168" typed whole fills two fields, also over
// an address shown before). A digit typed at the end of a full field goes on
// in the next one. A number above 255 is refused: the field shows 255,
// selected, and the caret stays (the entry tells its dialog, which says the
// valid range). Backspace at the start of a field crosses back to the end of
// the previous one; Left and Right cross fields at their edges. A field left
// behind shows its number without leading zeros. Anything else typed is
// refused (the bell). A pasted address (blanks around it ignored) fills all
// four fields; pasted text that is no dotted address is refused (the bell).
//
// The address: four bytes, the first field the most significant. Empty
// fields count as 0; a blank entry (all empty) reads 0.0.0.0.
// Plain value, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Typed or pasted text without the blanks (spaces, tabs, line ends) around it.
std::string_view TrimBlanks(std::string_view text);

// An IPv4 address as a user types or pastes it: blanks around it, then four
// dotted parts of one to three ASCII digits.
struct DottedText {
    enum class Kind { kAddress, kEmpty, kNotAnAddress, kOutOfRange };
    Kind kind = Kind::kEmpty;
    std::string_view trimmed;  // the text without the blanks around it
    uint32_t address = 0;      // kAddress: the first part most significant
};
DottedText ReadDottedText(std::string_view text);

class IpFields {
public:
    static constexpr int kFields = 4;
    static constexpr int kMaxValue = 255;

    // What a keystroke did: changed a field, refused input (the entry then
    // rings the bell), or refused a number above 255 (`refused`, -1 when
    // none; the entry then tells its dialog).
    struct Result {
        bool changed = false;
        bool bell = false;
        int refused = -1;
    };

    // "a.b.c.d" with blanks around it, each part one to three digits of at
    // most 255; the address (first part most significant), else nullopt.
    static std::optional<uint32_t> ParseAddress(std::string_view text);

    Result Type(char32_t c);
    Result Backspace();
    Result Delete();
    void Left();
    void Right();
    void Home();
    void End();
    // Moves into field `index` with the field selected whole, as a click
    // or the keyboard enters it: typing replaces it.
    void SelectField(int index);
    // Clipboard text: a whole address fills the four fields (the caret at
    // the end of the last one); anything else changes nothing.
    Result Paste(std::string_view text);

    void SetAddress(uint32_t address);
    uint32_t Address() const;
    // Every field empty.
    void Clear();
    bool IsBlank() const;
    // "a.b.c.d", empty fields as 0.
    std::string Text() const;

    const std::string& Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    int Current() const { return m_current; }
    size_t Caret() const { return m_caret; }
    bool Selected() const { return m_selected; }

private:
    // Moves into field `index`, selecting it whole.
    void Enter(int index);
    void Normalise(int index);
    void Leave(int to, size_t caret);
    // A field selected whole is emptied by the first key that edits it;
    // true when it was.
    bool DropSelectedField();

    std::array<std::string, kFields> m_fields;
    int m_current = 0;
    size_t m_caret = 0;
    bool m_selected = false;
    // The third digit of a field has just moved the caret on: a dot typed
    // now belongs to that move, not to the field it came to.
    bool m_advanced = false;
};

}  // namespace platform
