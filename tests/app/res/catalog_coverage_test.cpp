// Every text the program shows has an entry in every language catalog.
//
// The program's texts are the string table and captions.txt; the first test
// proves that nothing shown lies outside them (the captions of every layout
// table and of the elements added to them, the receiver errors' messages, the
// texts of the media page's and the command menu's tables, and the English
// texts the code hands to a message box or the translator), the second that
// each language catalog translates every one of them. Both list what is
// missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/features/command_menu.h"
#include "app/features/media_page.h"
#include "app/features/menu_commands.h"
#include "app/res/language_table.h"
#include "app/res/menu_resources.h"
#include "app/res/resource_text_file.h"
#include "app/res/string_table.h"
#include "tests/app/features/fake_feature_host.h"
#include "ui/dialogs/common_layout_tables.h"
#include "ui/dialogs/login_error_messages.h"
#include "ui/widgets/widget_layout_tables.h"

namespace appres {
namespace {

std::string ReadText(const std::string& path) {
    std::string text;
    std::string reason;
    EXPECT_TRUE(ResourceTextFile::ReadFile(path, &text, &reason)) << reason;
    return text;
}

// The program's texts: the string table and the captions, as English.
std::set<std::string> ProgramTexts() {
    std::set<std::string> texts;
    for (const StringTable::Entry& e : StringTable::Entries()) {
        texts.insert(e.text);
    }
    std::vector<std::string> captions;
    std::string reason;
    EXPECT_TRUE(ResourceTextFile::ParseTextList(ReadText(PEMU_RES_SOURCE_DIR "/captions.txt"),
                                                &captions, &reason))
        << reason;
    texts.insert(captions.begin(), captions.end());
    texts.erase("");
    return texts;
}

// A C string literal's body with its escapes resolved (\n, \t, \", \\).
std::string Unescape(const std::string& body) {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size()) {
            const char c = body[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += body[i];
        }
    }
    return out;
}

// The string literals among a call's arguments; adjacent literals are one
// text, as the compiler joins them.
std::vector<std::string> LiteralsOf(const std::string& arguments) {
    std::vector<std::string> out;
    bool joining = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const char c = arguments[i];
        if (c == '"') {
            size_t end = i + 1;
            while (end < arguments.size() && arguments[end] != '"') {
                end += arguments[end] == '\\' ? 2 : 1;
            }
            const std::string text = Unescape(arguments.substr(i + 1, end - i - 1));
            if (joining && !out.empty()) {
                out.back() += text;
            } else {
                out.push_back(text);
            }
            joining = true;
            i = end;
        } else if (c != ' ' && c != '\n' && c != '\t') {
            joining = false;
        }
    }
    return out;
}

// The English texts that the code hands to the translator or to a message
// box, with the file that does: the first argument text of each call.
std::map<std::string, std::string> TextsInCode() {
    static const char* const kCalls[] = {"ShowBox(",   "ShowFeatureMessage(", "TranslateText(",
                                         "Translate(", "SetTitleText(",       "SetMessageText("};
    std::map<std::string, std::string> found;
    namespace fs = std::filesystem;
    for (const char* folder : {"app", "ui"}) {
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(std::string(PEMU_PROJECT_SOURCE_DIR "/") + folder)) {
            const std::string path = entry.path().string();
            // The resource generator translates into the pseudo-locale.
            if (entry.path().extension() != ".cpp" || path.find("/app/res/") != std::string::npos) {
                continue;
            }
            const std::string source = ReadText(path);
            for (const char* call : kCalls) {
                const std::string name(call);
                for (size_t at = source.find(name); at != std::string::npos;
                     at = source.find(name, at + 1)) {
                    if (at > 0 && (std::isalnum(static_cast<unsigned char>(source[at - 1])) ||
                                   source[at - 1] == '_')) {
                        continue;  // another name ending the same way
                    }
                    const size_t lineStart = source.rfind('\n', at) + 1;
                    const size_t first = source.find_first_not_of(' ', lineStart);
                    if (source.compare(first, 2, "//") == 0) {
                        continue;  // a comment
                    }
                    // The arguments up to the matching parenthesis.
                    int depth = 0;
                    size_t end = at + name.size() - 1;
                    for (; end < source.size(); ++end) {
                        if (source[end] == '"') {
                            for (++end; end < source.size() && source[end] != '"';) {
                                end += source[end] == '\\' ? 2 : 1;
                            }
                        } else if (source[end] == '(') {
                            ++depth;
                        } else if (source[end] == ')' && --depth == 0) {
                            break;
                        }
                    }
                    const std::string arguments =
                        source.substr(at + name.size(), end - at - name.size());
                    for (const std::string& text : LiteralsOf(arguments)) {
                        if (!text.empty()) {
                            found.emplace(text, fs::relative(path, PEMU_PROJECT_SOURCE_DIR));
                        }
                    }
                }
            }
        }
    }
    return found;
}

std::string Listed(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) {
        out += "\n  \"" + t + "\"";
    }
    return out;
}

TEST(CatalogCoverageTest, EveryShownTextIsAProgramText) {
    const std::set<std::string> known = ProgramTexts();
    std::vector<std::string> missing;
    // Digits and signs read the same in every language.
    auto hasLetters = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    };
    auto need = [&](const std::string& text, const std::string& where) {
        if (hasLetters(text) && !known.count(text)) {
            missing.push_back(text + "\" (" + where + ")");
        }
    };
    for (int type = ui::kFirstDialogType; type <= ui::kLastDialogType; ++type) {
        for (const ui::LayoutElement& e : ui::LayoutTableOf(type)) {
            need(e.Text(), "layout table " + std::to_string(type));
            if (e.tooltip != 0) {
                need(std::string(StringTable::Find(e.tooltip)), "tooltip " + std::to_string(type));
            }
        }
        for (const ui::LayoutElement& e : ui::AddedLayoutElements(type)) {
            need(e.Text(), "element added to type " + std::to_string(type));
        }
    }
    for (const auto table : {ui::LoginRowLayout(), ui::ScrollbarLayout()}) {
        for (const ui::LayoutElement& e : table) {
            need(e.Text(), "widget layout");
        }
    }
    // The receiver errors' messages: every code the table may name.
    for (int code = -6528000; code >= -6529000; --code) {
        need(ui::LoginErrorMessage(code), "error " + std::to_string(code));
    }
    const MenuResource* tray = MenuResources::Find(248);
    ASSERT_NE(tray, nullptr);
    for (const MenuItem& item : tray->popup) {
        if (item.stringId != 0) {
            need(std::string(StringTable::Find(item.stringId)), "tray menu");
        }
    }
    // Texts kept in the features' own tables, which the code hands to the
    // translator one row at a time.
    for (const std::string_view text : pemuapp::MediaPageTexts()) {
        need(std::string(text), "media page");
    }
    featuretest::FakeFeatureHost host;
    const pemuapp::MenuCommands commands(host, host);
    size_t menuTexts = 0;
    pemuapp::CommandMenuItems(
        commands, true,
        [&](uint32_t id) {
            ++menuTexts;
            const std::string text(StringTable::Find(id));
            need(text.empty() ? "(string " + std::to_string(id) + ")" : text, "command menu");
            return text;
        },
        [&](std::string_view english) {
            ++menuTexts;
            need(std::string(english), "command menu");
            return std::string(english);
        });
    EXPECT_GT(menuTexts, 30u) << "the command menu gave no texts";
    const std::map<std::string, std::string> inCode = TextsInCode();
    ASSERT_GT(inCode.size(), 10u) << "the scan of the sources found no calls";
    for (const auto& [text, file] : inCode) {
        if (text != "en") {  // the catalog's own code
            need(text, file);
        }
    }
    EXPECT_TRUE(missing.empty()) << "shown but neither in strings.txt nor in captions.txt:"
                                 << Listed(missing);
}

// The catalog source of one language: message id to translation.
std::map<std::string, std::string> ReadCatalog(const std::string& code) {
    std::map<std::string, std::string> entries;
    const std::string po = ReadText(PEMU_RES_SOURCE_DIR "/po/" + code + ".po");
    std::string id, str, *into = nullptr;
    auto flush = [&] {
        if (!id.empty()) {
            entries[Unescape(id)] = Unescape(str);
        }
        id.clear();
        str.clear();
        into = nullptr;
    };
    size_t pos = 0;
    while (pos < po.size()) {
        size_t end = po.find('\n', pos);
        if (end == std::string::npos) {
            end = po.size();
        }
        const std::string line = po.substr(pos, end - pos);
        pos = end + 1;
        auto quoted = [&](size_t from) {
            const size_t open = line.find('"', from);
            const size_t close = line.rfind('"');
            return open != std::string::npos && close > open
                       ? line.substr(open + 1, close - open - 1)
                       : std::string();
        };
        if (line.rfind("msgid ", 0) == 0) {
            flush();
            id = quoted(6);
            into = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            str = quoted(7);
            into = &str;
        } else if (!line.empty() && line[0] == '"' && into) {
            *into += quoted(0);
        }
    }
    flush();
    return entries;
}

TEST(CatalogCoverageTest, EveryLanguageTranslatesEveryProgramText) {
    // Texts a language writes as English does: names, units, placeholders.
    const std::set<std::string> sameEverywhere = {
        "1x", "2x", "3x", "4x", "SSID", "Pemu", "sssssss", "OK", "English", "JPEG", "H.264"};
    const std::map<std::string, std::set<std::string>> sameIn = {
        {"de_DE", {"Info", "Normal", "Version", "Position", "Pause", "Codec"}},
        {"fr_FR", {"Version", "Position", "Volume", "Pause", "Codec"}},
        {"es_ES", {"Normal", "Error", "Manual"}},
        {"pt_BR", {"Normal", "Manual", "Volume", "Codec"}},
        {"it_IT", {"Media", "Volume", "Codec"}},
    };
    const std::set<std::string> texts = ProgramTexts();
    ASSERT_GT(texts.size(), 170u);
    for (const LanguageEntry& language : LanguageTable()) {
        const std::string code = language.code;
        if (code == kFallbackLanguageCode) {
            continue;  // English is the texts themselves
        }
        SCOPED_TRACE(code);
        const std::map<std::string, std::string> catalog = ReadCatalog(code);
        ASSERT_EQ(catalog.count("en"), 1u);
        EXPECT_EQ(catalog.at("en"), code);
        std::vector<std::string> missing, english;
        for (const std::string& text : texts) {
            auto it = catalog.find(text);
            if (it == catalog.end() || it->second.empty()) {
                missing.push_back(text);
            } else if (it->second == text && !sameEverywhere.count(text) &&
                       !(sameIn.count(code) && sameIn.at(code).count(text))) {
                english.push_back(text);
            }
        }
        EXPECT_TRUE(missing.empty()) << code << " lacks" << Listed(missing);
        EXPECT_TRUE(english.empty()) << code << " leaves in English" << Listed(english);
    }
}

}  // namespace
}  // namespace appres
