#include "platform/controls/ip_fields.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

constexpr size_t kDigits = 3;

int Value(const std::string& field) {
    return field.empty() ? 0 : std::stoi(field);
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

DottedText ReadDottedText(std::string_view text) {
    DottedText read;
    read.trimmed = TrimBlanks(text);
    if (read.trimmed.empty()) {
        return read;
    }
    std::string_view rest = read.trimmed;
    uint32_t address = 0;
    bool inRange = true;
    for (int part = 0; part < IpFields::kFields; ++part) {
        const bool last = part + 1 == IpFields::kFields;
        const size_t end = last ? rest.size() : rest.find('.');
        if (end == std::string_view::npos || end == 0 || end > kDigits ||
            !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            read.kind = DottedText::Kind::kNotAnAddress;
            return read;
        }
        int value = 0;
        for (char c : rest.substr(0, end)) {
            value = value * 10 + (c - '0');
        }
        inRange = inRange && value <= IpFields::kMaxValue;
        address = (address << 8) | static_cast<uint32_t>(value & 0xFF);
        rest.remove_prefix(last ? end : end + 1);
    }
    read.kind = inRange ? DottedText::Kind::kAddress : DottedText::Kind::kOutOfRange;
    read.address = inRange ? address : 0;
    return read;
}

void IpFields::Normalise(int index) {
    std::string& f = m_fields[static_cast<size_t>(index)];
    if (!f.empty()) {
        f = std::to_string(Value(f));
    }
}

void IpFields::Leave(int to, size_t caret) {
    m_advanced = false;
    if (to != m_current) {
        Normalise(m_current);
    }
    m_current = to;
    m_caret = std::min(caret, m_fields[static_cast<size_t>(to)].size());
    m_selected = false;
}

void IpFields::Enter(int index) {
    Leave(index, m_fields[static_cast<size_t>(index)].size());
    m_selected = !m_fields[static_cast<size_t>(index)].empty();
}

void IpFields::SelectField(int index) {
    if (index >= 0 && index < kFields) {
        Enter(index);
    }
}

bool IpFields::DropSelectedField() {
    if (!m_selected) {
        return false;
    }
    m_fields[static_cast<size_t>(m_current)].clear();
    m_caret = 0;
    m_selected = false;
    return true;
}

IpFields::Result IpFields::Type(char32_t c) {
    const bool advanced = std::exchange(m_advanced, false);
    if (c == U'.') {
        // Right after three digits moved on, or in an empty field, a dot
        // means nothing: typing "192.168" must not skip a field.
        if (advanced || m_fields[static_cast<size_t>(m_current)].empty()) {
            return {};
        }
        if (m_current + 1 >= kFields) {
            return {false, true};
        }
        Enter(m_current + 1);
        return {};
    }
    if (c < U'0' || c > U'9') {
        return {false, true};
    }
    DropSelectedField();
    std::string* f = &m_fields[static_cast<size_t>(m_current)];
    if (f->size() >= kDigits) {
        if (m_caret < f->size() || m_current + 1 >= kFields) {
            return {false, true};
        }
        Enter(m_current + 1);  // a full field: the digit starts the next one
        f = &m_fields[static_cast<size_t>(m_current)];
        f->clear();
        m_caret = 0;
        m_selected = false;
    }
    f->insert(m_caret, 1, static_cast<char>(c));
    ++m_caret;
    if (const int value = Value(*f); value > kMaxValue) {
        // Refused: the field shows the largest value, selected, so that
        // what is typed next replaces it.
        *f = std::to_string(kMaxValue);
        m_caret = f->size();
        m_selected = true;
        return {.changed = true, .refused = value};
    }
    if (f->size() == kDigits && m_caret == kDigits && m_current + 1 < kFields) {
        Enter(m_current + 1);
        m_advanced = true;
    }
    return {.changed = true};
}

std::optional<uint32_t> IpFields::ParseAddress(std::string_view text) {
    const DottedText read = ReadDottedText(text);
    if (read.kind != DottedText::Kind::kAddress) {
        return std::nullopt;
    }
    return read.address;
}

IpFields::Result IpFields::Paste(std::string_view text) {
    m_advanced = false;
    const std::optional<uint32_t> address = ParseAddress(text);
    if (!address) {
        return {.bell = true};
    }
    SetAddress(*address);
    Leave(kFields - 1, kDigits);
    return {.changed = true};
}

IpFields::Result IpFields::Backspace() {
    m_advanced = false;
    if (DropSelectedField()) {
        return {true, false};
    }
    std::string& f = m_fields[static_cast<size_t>(m_current)];
    if (m_caret > 0) {
        f.erase(m_caret - 1, 1);
        --m_caret;
        return {true, false};
    }
    if (m_current > 0) {
        Leave(m_current - 1, kDigits);
    }
    return {};
}

IpFields::Result IpFields::Delete() {
    m_advanced = false;
    if (DropSelectedField()) {
        return {true, false};
    }
    std::string& f = m_fields[static_cast<size_t>(m_current)];
    if (m_caret < f.size()) {
        f.erase(m_caret, 1);
        return {true, false};
    }
    return {};
}

void IpFields::Left() {
    if (m_selected) {
        Leave(m_current, 0);
    } else if (m_caret > 0) {
        --m_caret;
    } else if (m_current > 0) {
        Leave(m_current - 1, kDigits);
    }
}

void IpFields::Right() {
    size_t size = m_fields[static_cast<size_t>(m_current)].size();
    if (m_selected) {
        Leave(m_current, size);
    } else if (m_caret < size) {
        ++m_caret;
    } else if (m_current + 1 < kFields) {
        Leave(m_current + 1, 0);
    }
}

void IpFields::Home() {
    Leave(0, 0);
}

void IpFields::End() {
    Leave(kFields - 1, kDigits);
}

void IpFields::SetAddress(uint32_t address) {
    for (int i = 0; i < kFields; ++i) {
        m_fields[static_cast<size_t>(i)] = std::to_string((address >> (24 - 8 * i)) & 0xFF);
    }
    m_current = 0;
    m_caret = 0;
    m_selected = false;
}

uint32_t IpFields::Address() const {
    uint32_t address = 0;
    for (const std::string& f : m_fields) {
        address = (address << 8) | static_cast<uint32_t>(Value(f));
    }
    return address;
}

void IpFields::Clear() {
    for (std::string& f : m_fields) {
        f.clear();
    }
    m_current = 0;
    m_caret = 0;
    m_selected = false;
}

bool IpFields::IsBlank() const {
    for (const std::string& f : m_fields) {
        if (!f.empty()) {
            return false;
        }
    }
    return true;
}

std::string IpFields::Text() const {
    std::string text;
    for (int i = 0; i < kFields; ++i) {
        if (i > 0) {
            text += '.';
        }
        text += std::to_string(Value(m_fields[static_cast<size_t>(i)]));
    }
    return text;
}

}  // namespace platform
