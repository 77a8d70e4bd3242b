// The resource generator as the build runs it: a separate program writing
// into a folder, failing with a clear message and leaving nothing half-made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/res/resource_text_file.h"
#include "app/res/skin_marker.h"
#include "platform/draw/image_loader.h"
#include "platform/draw/png_codec.h"

namespace appres {
namespace {

class ResgenTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pemu_resgen_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = m_dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }

    // Runs the generator with `args`; returns its exit status and keeps its
    // error output in m_errors.
    int Run(const std::string& args) {
        const std::string errors = m_dir + "/errors.txt";
        const int status =
            std::system((std::string(PEMU_RESGEN) + " " + args + " 2>'" + errors + "'").c_str());
        std::string reason;
        m_errors.clear();
        ResourceTextFile::ReadFile(errors, &m_errors, &reason);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool Exists(const std::string& name) const {
        struct stat st;
        return stat((m_dir + "/" + name).c_str(), &st) == 0;
    }

    std::string m_dir;
    std::string m_errors;
};

// The program's images carry no marker; the tests' copy carries one per frame.
TEST_F(ResgenTest, DrawsTheManifestsImagesIntoTheSkinFolder) {
    const std::string manifest = Write("manifest.txt", "png 7001 40 10 2\nbmp 7002 12 9 1\n");
    ASSERT_EQ(Run("images '" + manifest + "' '" + m_dir + "/skin'"), 0) << m_errors;
    ASSERT_EQ(Run("test-images '" + manifest + "' '" + m_dir + "/test-skin'"), 0) << m_errors;
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "test-skin" : "skin");
        platform::ImageLoader loader(m_dir + (marked ? "/test-skin" : "/skin"));
        const auto png = loader.LoadPngResource(7001);
        const auto bmp = loader.LoadBitmapResource(7002);
        ASSERT_NE(png, nullptr);
        ASSERT_NE(bmp, nullptr);
        const auto pngMarker = ReadSkinMarker(png->Pixels().PixelAt(21, 1));
        const auto bmpMarker = ReadSkinMarker(bmp->Pixels().PixelAt(1, 1));
        if (marked) {
            EXPECT_EQ(pngMarker, (SkinMarker{7001, 1}));
            EXPECT_EQ(bmpMarker, (SkinMarker{7002, 0}));
        } else {
            EXPECT_FALSE(pngMarker);
            EXPECT_FALSE(bmpMarker);
        }
    }
    EXPECT_FALSE(Exists("skin/png/7001.png.tmp"));
}

// The desktop's icon: the manifest's picture drawn anew in each size of the
// icon theme (not scaled from one size), its rounded corners left clear.
TEST_F(ResgenTest, DrawsTheIconInEachSizeOfTheTheme) {
    const std::string manifest = Write("icon.txt", "png 7003 64 64 1 emblem\n");
    ASSERT_EQ(Run("icon '" + manifest + "' 7003 org.example.App '" + m_dir + "/hicolor' 16 48 256"),
              0)
        << m_errors;
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const std::string side = std::to_string(size);
        std::string bytes;
        std::string reason;
        ASSERT_TRUE(ResourceTextFile::ReadFile(
            m_dir + "/hicolor/" + side + "x" + side + "/apps/org.example.App.png", &bytes, &reason))
            << reason;
        const auto image = platform::DecodePng(
            {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &reason);
        ASSERT_NE(image, nullptr) << reason;
        EXPECT_EQ(image->Width(), size);
        EXPECT_EQ(image->Height(), size);
        EXPECT_LT(image->Pixels().PixelAt(0, 0).Alpha(), 0x10);
        EXPECT_EQ(image->Pixels().PixelAt(size / 2, size - 2).Alpha(), 0xFF);
    }
}

TEST_F(ResgenTest, FailsWithTheReasonAndWritesNothing) {
    const std::string badManifest = Write("bad.txt", "png 7001 40 10 2\ngif 7002 12 9 1\n");
    const std::string badStrings = Write("bad_strings.txt", "65206 \"Close\"\n65206 \"Shut\"\n");
    const std::string strings = Write("strings.txt", "65206 \"Close\"\n");
    const std::string badCaptions = Write("bad_captions.txt", "\"Pemu\nOK\n");
    const std::string badGlyph = Write("bad_glyph.txt", "png 7001 40 10 2 exlt\n");
    const std::string oneImage = Write("one.txt", "png 7001 40 10 2 exit\n");
    const std::string icon = Write("icon.txt", "png 7003 64 64 1 emblem\n");
    const std::string iconArgs = "icon '" + icon + "' 7003 app '" + m_dir + "/hicolor' ";
    struct Row {
        std::string args;
        std::string message;
        const char* absent;
    };
    const Row rows[] = {
        {"images '" + badManifest + "' '" + m_dir + "/skin'", "line 2: kind must be png or bmp",
         "skin"},
        {"images '" + m_dir + "/missing.txt' '" + m_dir + "/skin'", "cannot open", "skin"},
        {"images '" + badGlyph + "' '" + m_dir + "/skin'", "line 1: unknown glyph \"exlt\"",
         "skin"},
        {"sheet '" + oneImage + "' '" + m_dir + "/noskin' '" + m_dir + "/sheet.png'",
         "image 7001 cannot be loaded", "sheet.png"},
        {"strings '" + badStrings + "' '" + m_dir + "/out.cpp'",
         "line 2: string 65206 is listed twice", "out.cpp"},
        {"pseudo '" + strings + "' '" + badCaptions + "' '" + m_dir + "/out.po'",
         "line 1: the text has no closing quote", "out.po"},
        {"translate x y", "usage: pemu_resgen", "out.po"},
        {"icon '" + oneImage + "' 7001 app '" + m_dir + "/hicolor' 16",
         "no one-frame PNG image 7001", "hicolor"},
        {"icon '" + icon + "' 7004 app '" + m_dir + "/hicolor' 16", "no one-frame PNG image 7004",
         "hicolor"},
        {iconArgs + "8", "icon size \"8\" is not 16 to 512", "hicolor"},
        {iconArgs + "48px", "icon size \"48px\" is not 16 to 512", "hicolor"},
        {"icon '" + icon + "' 7003 a/b '" + m_dir + "/hicolor' 16", "is no file name", "hicolor"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        EXPECT_EQ(Run(row.args), 1);
        EXPECT_NE(m_errors.find(row.message), std::string::npos) << m_errors;
        EXPECT_FALSE(Exists(row.absent));
    }
}

}  // namespace
}  // namespace appres
