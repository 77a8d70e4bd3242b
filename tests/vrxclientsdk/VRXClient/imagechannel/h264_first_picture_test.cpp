// The first H.264 picture of a start: the memory x264 sets it up in (small
// pages, whatever the process's own huge-page setting, which is kept).
#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/vrxclientsdk/VRXClient/imagechannel/vemrin_module.h"
#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/SmallPageScope.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/VemrinApi.h"

namespace {

// The process's huge-page setting through overlapping scopes (two encoders
// opening at once): off while any scope lives, back on after the last one,
// and never turned on when the process had turned it off itself.
TEST(SmallPageScopeTest, HugePagesAreOffWhileAnyScopeLivesAndTheOwnSettingIsKept) {
    ASSERT_EQ(prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0), 0);
    struct Case {
        const char* name;
        bool offByTheProcess;
    } cases[] = {{"huge pages on", false}, {"turned off by the process", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(prctl(PR_SET_THP_DISABLE, c.offByTheProcess ? 1 : 0, 0, 0, 0), 0);
        std::optional<SmallPageScope> first(std::in_place);
        EXPECT_TRUE(SmallPageScope::HugePagesOff());
        std::optional<SmallPageScope> second(std::in_place);
        first.reset();
        EXPECT_TRUE(SmallPageScope::HugePagesOff()) << "a scope still lives";
        second.reset();
        EXPECT_EQ(SmallPageScope::HugePagesOff(), c.offByTheProcess);
        {
            SmallPageScope again;  // a later start
            EXPECT_TRUE(SmallPageScope::HugePagesOff());
        }
        EXPECT_EQ(SmallPageScope::HugePagesOff(), c.offByTheProcess);
    }
    ASSERT_EQ(prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0), 0);
}

// The kilobytes of anonymous memory in huge pages of this process; nullopt
// when the system gives none (transparent huge pages "never").
std::optional<long> AnonHugeKb() {
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(enabled, modes);
    if (modes.empty() || modes.find("[never]") != std::string::npos) {
        return std::nullopt;
    }
    std::ifstream rollup("/proc/self/smaps_rollup");
    const std::string key = "AnonHugePages:";
    for (std::string line; std::getline(rollup, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return std::nullopt;
}

// x264 asks for huge pages for its pictures; the module's encoder opens and
// codes its first picture in small pages (a huge page's first touch can
// wait for a virtual machine's host), and leaves the setting as it found it.
TEST(VemrinFirstPictureTest, TheFirstPictureTakesNoHugePages) {
    if (!AnonHugeKb()) {
        GTEST_SKIP() << "no transparent huge pages on this system";
    }
    ASSERT_EQ(prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0), 0);
    Vemrin vemrin;
    ASSERT_TRUE(vemrin.init && vemrin.encode && vemrin.close);
    constexpr int kBigW = 1920, kBigH = 1080;  // pictures of many huge pages
    std::vector<uint8_t> px = MakeTestPicture(kBigW, kBigH, 1);
    std::vector<uint8_t> out(px.size());
    const long before = *AnonHugeKb();
    void* handle = nullptr;
    ASSERT_EQ(vemrin.init(&handle, kBigW, kBigH, 85), 0);
    unsigned long length = out.size();
    int type = kVemrinKeyFrame;
    EXPECT_EQ(vemrin.encode(handle, px.data(), out.data(), &length, &type), 0);
    EXPECT_EQ(*AnonHugeKb(), before);
    EXPECT_FALSE(SmallPageScope::HugePagesOff()) << "the process's setting is back";
    vemrin.close(handle);
}

}  // namespace
