// The first H.264 picture of a start: which quality each refresh picture is
// coded at, and the memory x264 sets its first picture up in (small pages,
// whatever the process's own huge-page setting, which is kept).
#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/vrxclientsdk/VRXClient/imagechannel/vemrin_module.h"
#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/ProcessGlobals.h"
#include "vrxclientsdk/VRXClient/imagechannel/H264Encoder.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/SmallPageScope.h"

namespace {

constexpr int kW = 320, kH = 240;

// The picture as one whole refresh (or ordinary) block of BGRA pixels.
IMAGE_BLOCK BlockOf(std::vector<uint8_t>& px, bool refresh) {
    IMAGE_BLOCK b;
    b.pBits = px.data();
    b.x2 = kW - 1;
    b.y2 = kH - 1;
    b.width = kW;
    b.height = kH;
    b.stride = kW * 4;
    b.frameRows = kH;
    b.sourceFormat = b.colorFormat = COLOR_FORMAT_BGRA;
    b.refresh = refresh ? 1 : 0;
    return b;
}

// The bytes of a key frame of `px` from a module encoder opened at `quality`.
std::vector<uint8_t> FirstKeyFrameAt(int quality, const std::vector<uint8_t>& px) {
    Vemrin vemrin;
    void* handle = nullptr;
    if (!vemrin.init || vemrin.init(&handle, kW, kH, quality) != 0) {
        return {};
    }
    std::vector<uint8_t> out(px.size());
    unsigned long length = out.size();
    int type = kVemrinKeyFrame;
    const int rc = vemrin.encode(handle, px.data(), out.data(), &length, &type);
    vemrin.close(handle);
    out.resize(rc == 0 ? length : 0);
    return out;
}

// The encoder's first picture goes out at the channel's quality even when it
// is a refresh (as the start's first picture is): the receiver shows the
// screen sooner. Every later refresh goes at quality 100, and a new Open
// starts over. A channel at quality 100 has nothing to raise.
TEST(H264FirstPictureTest, OnlyTheFirstRefreshAfterOpenKeepsTheChannelQuality) {
    std::vector<uint8_t> px = MakeTestPicture(kW, kH, 3);
    const std::vector<uint8_t> top = FirstKeyFrameAt(100, px);
    H264Encoder encoder(ProcessGlobals::Get().Encoders());
    std::string argument;
    ASSERT_EQ(encoder.Load(nullptr, &argument), 0) << argument;
    std::vector<uint8_t> out(px.size());
    for (const int quality : {85, 100}) {
        SCOPED_TRACE(testing::Message() << "channel quality " << quality);
        const std::vector<uint8_t> channel = FirstKeyFrameAt(quality, px);
        ASSERT_FALSE(channel.empty());
        if (quality < 100) {
            ASSERT_GT(top.size(), channel.size() * 5 / 4);  // the qualities differ in bytes
        }
        struct Step {
            const char* name;
            bool open;  // Open again first
            bool refresh;
            const std::vector<uint8_t>* want;  // null: an ordinary picture, not compared
        } steps[] = {
            {"the start's first refresh", true, true, &channel},
            {"its second refresh", false, true, &top},
            {"an ordinary picture", false, false, nullptr},
            {"a later refresh", false, true, &top},
            {"the first refresh of the next start", true, true, &channel},
            {"and its second", false, true, &top},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            if (s.open) {
                ASSERT_EQ(encoder.Open(kW, kH, quality, &argument), 0) << argument;
            }
            const IMAGE_BLOCK block = BlockOf(px, s.refresh);
            BlockEncoder::Input in;
            in.block = &block;
            in.width = kW;
            in.height = kH;
            in.quality = quality;
            int codecError = 0;
            const long length = encoder.Encode(in, out.data(), out.size(), &codecError);
            ASSERT_GT(length, 0) << codecError;
            if (s.want) {
                const std::vector<uint8_t> got(out.begin(), out.begin() + length);
                EXPECT_EQ(got.size(), s.want->size());
                EXPECT_TRUE(got == *s.want) << "not the key frame of that quality";
            }
        }
    }
}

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
