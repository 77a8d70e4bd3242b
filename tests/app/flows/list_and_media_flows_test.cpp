// Flows of the mouse on the main window's receiver list and of the media
// page's playback: the wheel scrolls the open list one row a notch, up to
// its last receiver and no further; the open list's bottom edge resizes the
// window in steps of 20 pixels within its limits, showing as many rows as
// fit, and the closed list's page has no such edge; the media page pauses,
// resumes and seeks the file the receiver plays, its position knob moving
// with the playback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"

namespace flows {
namespace {

class ListFlow : public Flow {
protected:
    // The receiver list's button, beside the receiver's name ("Flow
    // receiver") on the title bar; it shows once several receivers are known.
    static constexpr int kListButtonX = 131, kListButtonY = 13;
    static constexpr int kListButtonLeft = 124, kListButtonTop = 6, kListButtonSize = 14;
    // The open list's rows: one under the other from its top, each as high
    // as this; their names start at the left.
    static constexpr int kListTop = 26, kRowPitch = 27;
    static constexpr int kNameWidth = 300;
    // Right of the names: white on a row, the grey veil elsewhere.
    static constexpr int kRowGroundX = 450;
    // Where the wheel turns (over the list's first row) and where the bottom
    // edge is taken.
    static constexpr int kPointerX = 150;

    // Further receivers' names: "Room A", "Room B", ...
    static std::vector<std::string> Names(int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("Room " + std::string(1, static_cast<char>('A' + i)));
        }
        return names;
    }
    // Pixels of the screen's rectangle that are light (each channel above
    // 160).
    int LightPixels(int x, int y, int width, int height) {
        int n = 0;
        for (uint32_t p : rig->Area(x, y, width, height)) {
            n += ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160 ? 1 : 0;
        }
        return n;
    }
    // Logged in to the receiver with further receivers named `others`
    // answering the search, and the receiver list opened by its button as
    // soon as that shows; nullopt (the failure reported) otherwise.
    std::optional<XWindow> ListOpened(const std::vector<std::string>& others) {
        FlowOptions o;
        o.otherReceivers = others;
        if (!Stage(o)) {
            return std::nullopt;
        }
        std::optional<XWindow> main = LoggedIn();
        if (!main) {
            return std::nullopt;
        }
        if (!WaitFor([&] {
                return LightPixels(main->x + kListButtonLeft, main->y + kListButtonTop,
                                   kListButtonSize, kListButtonSize) > 4;
            })) {
            ADD_FAILURE() << "no receiver list button beside the receiver's name";
            return std::nullopt;
        }
        rig->ClickIn(*main, kListButtonX, kListButtonY);
        if (!WaitFor([&] { return RowsShown(*main) > 0; })) {
            ADD_FAILURE() << "the receiver list did not open";
            return std::nullopt;
        }
        rig->WaitForStill(*main);
        return main;
    }
    // The window as the X server has it now.
    XWindow Now() {
        std::optional<XWindow> main = rig->MainWindow();
        return main ? *main : XWindow{};
    }
    // The picture of the names in row place `k` of the open list.
    std::vector<uint32_t> RowPlace(const XWindow& main, int k) {
        return rig->Area(main.x, main.y + kListTop + kRowPitch * k, kNameWidth, kRowPitch);
    }
    // How many rows the open list shows: its row places with a white ground.
    int RowsShown(const XWindow& main) {
        int rows = 0;
        while (kListTop + kRowPitch * (rows + 1) <= main.height &&
               rig->Pixel(main.x + kRowGroundX, main.y + kListTop + kRowPitch * rows + 13) ==
                   0xFFFFFF) {
            ++rows;
        }
        return rows;
    }
};

// Seven more receivers than the one in use, four shown: each notch towards
// the user brings the next receiver in at the bottom (the rows move up by
// one), three notches reach the last one, and a fourth changes nothing; at
// the top a notch away changes nothing, and away from the end it brings
// the row before back.
TEST_F(ListFlow, TheWheelScrollsTheReceiverListARowANotchToItsEnds) {
    std::optional<XWindow> main = ListOpened(Names(7));
    if (!main) {
        return;
    }
    ASSERT_EQ(RowsShown(*main), 4);
    rig->Shot("list_wheel_top");
    // The pictures of the row places; the first, under the pointer, may
    // show its row lit, and is left out of the comparisons.
    auto places = [&] {
        std::vector<std::vector<uint32_t>> p;
        for (int k = 0; k < 4; ++k) {
            p.push_back(k == 0 ? std::vector<uint32_t>{} : RowPlace(*main, k));
        }
        return p;
    };
    const int wheelY = main->y + kListTop + kRowPitch / 2;
    const auto top = places();
    rig->Wheel(main->x + kPointerX, wheelY, 1);
    ASSERT_TRUE(rig->WaitForStill(*main));
    EXPECT_TRUE(places() == top) << "a notch away from the user moved the list past its top";

    for (int notch = 1; notch <= 3; ++notch) {
        SCOPED_TRACE(testing::Message() << "notch " << notch << " towards the user");
        const auto before = places();
        rig->Wheel(main->x + kPointerX, wheelY, -1);
        ASSERT_TRUE(WaitFor([&] { return places() != before; })) << "the list did not move";
        ASSERT_TRUE(rig->WaitForStill(*main));
        const auto after = places();
        EXPECT_TRUE(after[1] == before[2] && after[2] == before[3])
            << "the rows did not move up by one";
    }
    rig->Shot("list_wheel_end");
    const auto end = places();
    rig->Wheel(main->x + kPointerX, wheelY, -1);
    ASSERT_TRUE(rig->WaitForStill(*main));
    EXPECT_TRUE(places() == end) << "the list moved past its last receiver";

    rig->Wheel(main->x + kPointerX, wheelY, 1);
    ASSERT_TRUE(WaitFor([&] { return places() != end; })) << "a notch away did not move it back";
    ASSERT_TRUE(rig->WaitForStill(*main));
    EXPECT_TRUE(places()[2] == end[1] && places()[3] == end[2])
        << "the rows did not move down by one";
}

// The open list's bottom edge, dragged down, grows the window in steps of
// 20 pixels while the pointer is more than 10 pixels below the edge, and
// the list shows as many rows as fit; dragged far down it stops at the
// last step within 406 pixels, dragged far up at the last within 206. The
// window keeps its width and is drawn to its new bottom. Closed, the list
// gives the page its height back, and the page's bottom edge only moves
// the window, as a drag anywhere on it does.
TEST_F(ListFlow, TheOpenListsBottomEdgeResizesTheWindowInSteps) {
    std::optional<XWindow> main = ListOpened(Names(12));
    if (!main) {
        return;
    }
    ASSERT_EQ(main->height, 230);
    ASSERT_EQ(RowsShown(*main), 4);
    // The veil over the page's ground at the window's bottom.
    const long veil = rig->Pixel(main->x + kRowGroundX, main->y + main->height - 1);
    struct Drag {
        const char* name;
        int by;      // how far the pointer goes from the bottom edge (down: positive)
        int height;  // the window's height then
        int rows;    // the rows shown: (height - 146) / 20 of 12
    } drags[] = {
        {"down by 100", 100, 330, 9},
        {"far down", 300, 390, 12},  // the next step would pass 406
        {"far up", -200, 210, 3},    // the next step would pass 206
    };
    rig->WatchSizes(*main);
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        const XWindow was = Now();
        const int edge = was.y + was.height - 2;
        rig->Drag(was.x + kPointerX, edge, was.x + kPointerX, edge + d.by);
        ASSERT_TRUE(WaitFor([&] { return Now().height == d.height; }))
            << "the window is " << Now().height << " high";
        for (int h : rig->HeightsSeen()) {
            EXPECT_TRUE(h >= 206 && h <= 406 && (h - 230) % 20 == 0) << "a height of " << h;
        }
        ASSERT_TRUE(rig->WaitForStill(Now()));
        rig->Shot(std::string("list_resized_") + std::to_string(d.height));
        const XWindow now = Now();
        EXPECT_EQ(now.width, 526);
        EXPECT_EQ(now.y, was.y) << "the window moved";
        EXPECT_EQ(RowsShown(now), d.rows);
        // Drawn to its bottom: the veil over the page's ground, as before.
        for (int x : {0, kRowGroundX, now.width - 1}) {
            EXPECT_EQ(rig->Pixel(now.x + x, now.y + now.height - 1), veil)
                << "the window's bottom is not drawn as the page's at " << x;
        }
    }

    rig->ClickIn(Now(), kListButtonX, kListButtonY);
    ASSERT_TRUE(WaitFor([&] { return Now().height == 230; })) << "closed, the list kept its height";
    ASSERT_TRUE(rig->WaitForStill(Now()));
    rig->HeightsSeen();
    const XWindow page = Now();
    const int edge = page.y + page.height - 2;
    rig->Drag(page.x + kPointerX, edge, page.x + kPointerX, edge + 100);
    ASSERT_TRUE(WaitFor([&] { return Now().y == page.y + 100; }))
        << "the drag left the window at " << Now().y;
    rig->Shot("page_bottom_dragged");
    EXPECT_EQ(Now().height, 230);
    for (int h : rig->HeightsSeen()) {
        EXPECT_EQ(h, 230) << "the page without the list changed its height";
    }
}

class MediaPlaybackFlow : public Flow {
protected:
    static constexpr int kPauseX = 126;
    // The position knob's slider: its left edge and top on the page, a row
    // through its thumb above the channel, half the thumb's width, and where
    // the channel's ends lie (the knob's centre at the file's start and at
    // its end).
    static constexpr int kSliderLeft = 84, kSliderTop = 206, kSliderWidth = 208;
    static constexpr int kThumbRow = 4;
    static constexpr int kThumbHalf = 5;
    static constexpr int kChannelStart = kSliderLeft + 7, kChannelEnd = kChannelStart + 193;
    static constexpr uint8_t kPauseVideo = 0xa4, kSeekVideo = 0xaa;
    // Long enough that a tick moves the knob by less than half its thumb.
    static constexpr int kClipSeconds = 60;

    // The centre of the position knob on the screen, found in the picture:
    // the first column of the thumb's row unlike the slider's left end,
    // and half a thumb on. nullopt when none differs.
    std::optional<int> KnobX(const XWindow& page) {
        const std::vector<uint32_t> row =
            rig->Area(page.x + kSliderLeft, page.y + kSliderTop + kThumbRow, kSliderWidth, 1);
        for (size_t x = 1; x < row.size(); ++x) {
            if (row[x] != row[0]) {
                return page.x + kSliderLeft + static_cast<int>(x) + kThumbHalf;
            }
        }
        return std::nullopt;
    }
    // The seconds the last seek request asks for; nullopt without one.
    std::optional<uint32_t> SeekSeconds() {
        std::optional<uint32_t> seconds;
        for (const receiver_sim::ReceivedFrame& f : rig->Command()->Frames()) {
            if (f.frame.code == kSeekVideo && f.frame.payload.size() >= 5) {
                const std::vector<uint8_t>& p = f.frame.payload;
                seconds = p[1] | p[2] << 8 | p[3] << 16 | static_cast<uint32_t>(p[4]) << 24;
            }
        }
        return seconds;
    }
};

// A clip with a known length plays on the receiver; its position knob moves
// on while it plays (every second); Pause and Resume reach the receiver,
// and the knob goes on after the resume; the knob dragged to the middle of
// its slider seeks the receiver to the middle of the clip, and it goes on
// from there.
TEST_F(MediaPlaybackFlow, PauseResumeSeekAndTheMovingKnob) {
    if (!Stage()) {
        return;
    }
    // AVI with MPEG-4 video and PCM sound: the media library gives its
    // length, so the page knows where the knob stands.
    const std::string clip = "/tmp/pemuflowplayback" + std::to_string(::getpid()) + ".avi";
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove(path); }
    } removeClip{clip};
    ASSERT_TRUE(MakeClip(clip, kClipSeconds, "-c:v mpeg4 -vtag XVID -c:a pcm_s16le -ar 8000"));
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    const std::optional<XWindow> page = PlayedOnTheMediaPage(*main, clip);
    ASSERT_TRUE(page);

    const std::optional<int> start = KnobX(*page);
    ASSERT_TRUE(start) << "no position knob";
    EXPECT_LE(*start, page->x + kChannelStart + kThumbHalf)
        << "the knob did not start at the beginning";
    ASSERT_TRUE(WaitFor([&] { return KnobX(*page).value_or(0) > *start; }))
        << "the knob stood still while the clip played";
    rig->Shot("media_playing");

    rig->ClickIn(*page, kPauseX, kMediaButtonsY);
    ASSERT_TRUE(WaitFor([&] { return rig->Requests(kPauseVideo) == 1; }))
        << "the receiver got no pause";
    ASSERT_TRUE(rig->WaitForStill(*page));
    rig->Shot("media_paused");
    const int paused = KnobX(*page).value_or(0);
    rig->ClickIn(*page, kPauseX, kMediaButtonsY);  // now "Resume"
    ASSERT_TRUE(WaitFor([&] { return rig->Requests(kPauseVideo) == 2; }))
        << "the receiver got no resume";
    ASSERT_TRUE(WaitFor([&] { return KnobX(*page).value_or(0) > paused; }))
        << "the knob stood still after the resume";

    const int middle = page->x + (kChannelStart + kChannelEnd) / 2;
    const std::optional<int> from = KnobX(*page);
    ASSERT_TRUE(from);
    ASSERT_LT(*from, middle - 20) << "the clip played too far to seek ahead";
    rig->Drag(*from, page->y + kSliderTop + kThumbRow + 8, middle,
              page->y + kSliderTop + kThumbRow + 8);
    ASSERT_TRUE(WaitFor([&] { return SeekSeconds().has_value(); })) << "the receiver got no seek";
    const int asked = static_cast<int>(*SeekSeconds());
    EXPECT_GE(asked, kClipSeconds / 2 - 1) << "the middle of the slider is not the clip's middle";
    EXPECT_LE(asked, kClipSeconds / 2 + 1) << "the middle of the slider is not the clip's middle";
    ASSERT_TRUE(WaitFor([&] { return KnobX(*page).value_or(0) > middle + 10; }))
        << "the knob did not go on from the middle";
    rig->Shot("media_sought");
}

}  // namespace
}  // namespace flows
