// IniDocument: the text of an initialisation file ("[section]" lines and
// "key=value" lines), read and changed without disturbing the rest.
//
// Reading follows the rules the sender's settings files have always had:
// section and key names match without regard to ASCII case, the first match
// wins, and a value is trimmed of blanks and of one pair of matching quotes
// around it. Lines starting with ';' or '#' are comments.
//
// A change touches one line (or adds one): every other byte of the text
// (comments, order, blank lines, CR LF or LF line ends) stays as it was, so
// programs that share a file never undo each other's edits.
//
// A CR at the very end of the text ends the last line as a CR LF does (a
// CR LF file cut after its CR), and is kept.
//
// A UTF-8 byte-order mark at the start (editors on other systems write one)
// is taken as no text and written back in front.
//
// Not a file: IniStore reads and writes the file under its lock.
// THREADING: a plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class IniDocument {
public:
    IniDocument() = default;
    // Takes `text` as it is; every line is kept, whatever it holds.
    explicit IniDocument(std::string_view text);

    // The value of `key` in `section`, decoded; nullopt when absent.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Sets the first matching key's value, keeping the line's spelling up to
    // the '='; else adds the key at the end of the first matching section;
    // else adds the section at the end. A value that reading would change
    // (blanks at its ends, quotes around it) is written in quotes, so that it
    // reads back as given. False, and nothing changed, for a name or value
    // that IsValidName / IsValidValue refuse.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Adds `section` at the end with `entries` (key, value) in order, each
    // written as Set writes a value, without looking for a section of that
    // name: for a document that its writer builds section by section (a
    // file of thousands of profiles is then written in one pass, where Set
    // would search the whole text per key). A section of that name already
    // in the document stays first for readers. False, and nothing changed,
    // for a name or value that IsValidName / IsValidValue refuse.
    using Entry = std::pair<std::string_view, std::string_view>;
    bool AppendSection(std::string_view section, std::span<const Entry> entries);

    // Removes the first matching key line; false when there is none.
    bool Remove(std::string_view section, std::string_view key);

    // The section names in order of first appearance, as written.
    std::vector<std::string> Sections() const;
    // The keys (as written) and decoded values of every section of that
    // name, in order; a key listed twice keeps its first value.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    // Calls `visit` for every key line under a section, in text order, with
    // the section's name and the key as written and the decoded value. One
    // pass (IniLookup).
    void ForEachKey(const std::function<void(std::string_view section, std::string_view key,
                                             std::string value)>& visit) const;

    // The whole text.
    std::string Text() const;

    // How many lines the searches of this thread's documents looked at so
    // far (lookups, changes, removals, listings, visits); parsing a text and
    // writing it whole are not counted. Tests tell a reader or a writer that
    // passes over a document once from one that searches it per key.
    static uint64_t LinesVisitedForTest();

    // A section or key name: not empty, no line break, NUL, '[', ']' or '=',
    // no blanks at its ends (reading would drop them), not starting with a
    // comment mark.
    static bool IsValidName(std::string_view name);
    // A value: no CR, LF or NUL (it must stay one line).
    static bool IsValidValue(std::string_view value);

private:
    struct Line {
        std::string text;  // without its line end
        // "\n", "\r\n"; for the last line "" when it has none, "\r" when
        // the text ends in a CR.
        std::string end;
        enum class Kind { kOther, kSection, kKey } kind = Kind::kOther;
        std::string name;       // section or key name, trimmed
        size_t valueStart = 0;  // kKey: where the value starts in `text`
    };

    static Line ParseLine(std::string text, std::string end);
    // Index of the first key line of `key` in `section`, or npos.
    size_t FindKey(std::string_view section, std::string_view key) const;
    // The line end of added lines: the first line's (CR LF for a lone CR).
    std::string LineEnd() const;
    // Gives the last line a whole line end before a line is added after it:
    // `end` when it has none, the missing LF when it ends in a CR.
    void EndLastLine(const std::string& end);

    std::vector<Line> m_lines;
    bool m_byteOrderMark = false;
};

}  // namespace platform
