// The quick profile file: the saved profile first, the others kept in
// order less its namesake, nothing changed by a nameless profile; the list
// ends at the first section without a name.
#include "app/receiver/quick_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini/ini_document.h"
#include "tests/support/TempDir.h"

namespace pemuapp {
namespace {

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(QuickProfile, SavedFirstOthersKeptNamesakeReplaced) {
    testsupport::TempDir dir;
    const std::string path = dir.File("cfg/profile.ini");  // the folder is made
    const QuickProfile a{"A", "", "10.0.0.1", "ann", ""};
    const QuickProfile b{"B", "", "10.0.0.2", "bob", "k"};
    ASSERT_TRUE(SaveQuickProfile(path, a, false));
    ASSERT_TRUE(SaveQuickProfile(path, b, false));
    EXPECT_EQ(ReadQuickProfiles(path), (std::vector<QuickProfile>{b, a}));
    const QuickProfile a2{"A", "", "10.0.0.9", "ann", ""};
    ASSERT_TRUE(SaveQuickProfile(path, a2, false));
    EXPECT_EQ(ReadQuickProfiles(path), (std::vector<QuickProfile>{a2, b}));

    const std::string before = Text(path);
    ASSERT_TRUE(SaveQuickProfile(path, {"", "", "10.0.0.3", "x", ""}, false));
    EXPECT_EQ(Text(path), before);  // a nameless profile changes nothing
}

TEST(QuickProfile, TheFirstSectionWithoutANameEndsTheList) {
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> names;
    } rows[] = {
        {"a gap in the numbers", "[1]\nProfileName=A\n[3]\nProfileName=C\n", {"A"}},
        {"no name", "[1]\nProfileName=A\n[2]\nSSID=x\n[3]\nProfileName=C\n", {"A"}},
        {"an empty name", "[1]\nProfileName=A\n[2]\nProfileName=\n[3]\nProfileName=C\n", {"A"}},
        {"none first", "[1]\nServerIP=10.0.0.1\n[2]\nProfileName=B\n", {}},
        {"all named", "[1]\nProfileName=A\n[2]\nProfileName=B\n", {"A", "B"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TempDir dir;
        const std::string path = dir.File("profile.ini");
        std::ofstream(path, std::ios::binary) << row.text;
        std::vector<std::string> names;
        for (const QuickProfile& p : ReadQuickProfiles(path)) {
            names.push_back(p.name);
        }
        EXPECT_EQ(names, row.names);
        // A save keeps the list as read, the saved profile first.
        ASSERT_TRUE(SaveQuickProfile(path, {"N", "", "10.0.0.5", "", ""}, false));
        std::vector<std::string> after;
        for (const QuickProfile& p : ReadQuickProfiles(path)) {
            after.push_back(p.name);
        }
        std::vector<std::string> expected{"N"};
        expected.insert(expected.end(), row.names.begin(), row.names.end());
        EXPECT_EQ(after, expected);
    }
}

TEST(QuickProfile, NetworkNameOnlyAfterAJoinAndUtf8UserBytes) {
    testsupport::TempDir dir;
    const std::string path = dir.File("profile.ini");
    const struct {
        const char* ssid;
        bool joined;
        const char* kept;
    } rows[] = {{"Lab", true, "Lab"}, {"Lab", false, ""}, {kExistingNetwork, true, ""}};
    for (const auto& row : rows) {
        ASSERT_TRUE(
            SaveQuickProfile(path, {"P", row.ssid, "10.0.0.1", "J\xC3\xBCrgen", ""}, row.joined));
        const auto list = ReadQuickProfiles(path);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].ssid, row.kept) << row.ssid << row.joined;
    }
    EXPECT_NE(Text(path).find("UserName=J\xC3\xBCrgen"), std::string::npos);
    EXPECT_EQ(Text(path).find("SSID"), std::string::npos);
}

// Saving a quick profile into a file of thousands and reading them back look
// at each line a few times at most (a search per key grows with the square
// of the list).
TEST(QuickProfile, SavingAndReadingLookAtEachLineOnlyAFewTimes) {
    testsupport::TempDir dir;
    const std::string path = dir.File("profile.ini");
    std::string text;
    for (int i = 1; i <= 2000; ++i) {
        text += "[" + std::to_string(i) + "]\nProfileName=room " + std::to_string(i) +
                "\nServerIP=10.0.0.9\nUserName=ann\nWPAKey=secret\n";
    }
    std::ofstream(path, std::ios::binary) << text;
    const auto lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
    const uint64_t before = platform::IniDocument::LinesVisitedForTest();
    ASSERT_TRUE(SaveQuickProfile(path, {"new", "", "10.0.0.1", "bob", ""}, false));
    const uint64_t saving = platform::IniDocument::LinesVisitedForTest() - before;
    const std::vector<QuickProfile> read = ReadQuickProfiles(path);
    const uint64_t reading = platform::IniDocument::LinesVisitedForTest() - before - saving;
    EXPECT_LE(saving, 2 * lines);
    EXPECT_LE(reading, 2 * lines);
    ASSERT_EQ(read.size(), 2001u);
    EXPECT_EQ(read[0].name, "new");
    EXPECT_EQ(read[2000].name, "room 2000");
    EXPECT_EQ(read[2000].wpaKey, "secret");
}

}  // namespace
}  // namespace pemuapp
