// Flows of the media page and the small windows beside the main window: the
// page plays the path its box shows and says why it plays nothing, lists
// only the receivers there; the media page and the TV offset dialog open
// framed beside the main window and close with Escape; and the main window
// stays on the screen when the extended screen ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"
#include "tests/support/TempDir.h"

namespace flows {
namespace {

constexpr int kMediaButtonX = 423, kMediaButtonY = 13;  // on the main window's title bar
constexpr int kMainTitleHeight = 27;      // the main window's title bar, with its buttons
constexpr int kPathX = 150, kPathY = 42;  // the media page's path box
constexpr int kPlayX = 48, kButtonsY = 188;
constexpr int kRowX = 24, kRowY = 84, kRowWidth = 344, kRowHeight = 18;  // its first receiver
constexpr uint8_t kPlayVideo = 0xa0;
constexpr int kMenuTvOffset = 19;
// The middle of a title bar's close button, from the frame's inner right
// edge (the window manager's theme puts it at the right end).
constexpr int kCloseFromRight = 10;

// A folder of media for one flow; the paths are typed, so they hold no
// capital letter.
class MediaFolder {
public:
    MediaFolder() : m_path("/tmp/pemuflowmedia" + std::to_string(::getpid())) {
        std::filesystem::create_directories(m_path);
    }
    ~MediaFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    MediaFolder(const MediaFolder&) = delete;
    MediaFolder& operator=(const MediaFolder&) = delete;

    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // MPEG-4 with AAC, which the media library's checks pass; false when
    // ffmpeg cannot make it.
    bool MakeClip(const std::string& name) const {
        const std::string make =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i "
            "sine=frequency=440 -t 2 -c:v mpeg4 -c:a aac -y '" +
            File(name) + "'";
        return std::system(make.c_str()) == 0;
    }

private:
    std::string m_path;
};

// The rectangle a top-level takes on the screen with its frame.
struct Outer {
    int left, top, right, bottom;
};

Outer OuterOf(const XWindow& w, const FlowRig::Frame& f) {
    return {w.x - f.left, w.y - f.top, w.x + w.width + f.right, w.y + w.height + f.bottom};
}

bool Meet(const Outer& a, int left, int top, int right, int bottom) {
    return a.left < right && left < a.right && a.top < bottom && top < a.bottom;
}

class MediaFlow : public Flow {
protected:
    std::optional<XWindow> OpenMediaPage(const XWindow& main) {
        rig->ClickIn(main, kMediaButtonX, kMediaButtonY);
        std::optional<XWindow> page = rig->WaitForWindow("PEMU_MEDIA");
        if (!page) {
            ADD_FAILURE() << "no media page";
            return std::nullopt;
        }
        if (!rig->WaitForFocus(*page)) {
            ADD_FAILURE() << "the media page never had the keyboard";
            return std::nullopt;
        }
        return page;
    }
    // A message box shows; Return (it has the keyboard) closes it.
    bool MessageShownAndClosed(const std::string& shot) {
        std::optional<XWindow> box = rig->WaitForDialog(kBoxWidth, kBoxHeight);
        if (!box) {
            return false;
        }
        rig->WaitForStill(*box);
        rig->Shot(shot);
        if (!rig->WaitForFocus(*box)) {
            return false;
        }
        rig->Key("Return");
        return WaitFor([&] {
            for (const XWindow& w : rig->Viewable("PEMU_COMMON")) {
                if (w.id == box->id) {
                    return false;
                }
            }
            return true;
        });
    }
    // Replaces the last `count` characters of the path box, which has the
    // keyboard, with `text`, as a user mends the end of a path: End,
    // Backspace, the new end.
    void MendPathEnd(int count, const std::string& text) {
        rig->Key("End");
        for (int i = 0; i < count; ++i) {
            rig->Key("BackSpace");
        }
        rig->Type(text);
    }
};

// The media page plays the path its box shows: a mistyped one is named as
// missing, in the user's language (German here), and nothing goes to the
// receiver; the same box mended plays, and the receiver fetches the mended
// file; a text file named like a clip is refused with a word, and the
// receiver is asked for nothing more.
TEST_F(MediaFlow, MediaPageSaysWhatItCannotPlayAndPlaysTheMendedPath) {
    FlowOptions o;
    o.settings = std::string(kQuietSettings) + "LanguageID=German\n";
    if (!Stage(o)) {
        return;
    }
    MediaFolder folder;
    ASSERT_TRUE(folder.MakeClip("clip.mp4"));
    std::ofstream(folder.File("notes.mp4")) << "a shopping list, not a clip\n";
    const std::string bytes = testsupport::ReadFile(folder.File("clip.mp4"));
    ASSERT_TRUE(StartPemuInLocale(*rig, "de_DE.UTF-8"));
    std::optional<XWindow> main = rig->WaitForMainWindow();
    ASSERT_TRUE(main) << "the main window never showed the receiver";
    std::optional<XWindow> page = OpenMediaPage(*main);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, "Medien");

    rig->Type(folder.File("clp.mp4"));
    rig->ClickIn(*page, kPlayX, kButtonsY);
    ASSERT_TRUE(MessageShownAndClosed("media_page_missing_file"))
        << "no message said the file is not there";
    EXPECT_EQ(rig->Requests(kPlayVideo), 0u) << "the receiver was asked to play a missing file";

    // The keyboard is back in the path box once the message has gone.
    ASSERT_TRUE(rig->WaitForFocus(*page)) << "the keyboard did not come back to the page";
    MendPathEnd(7, "clip.mp4");
    rig->ClickIn(*page, kPlayX, kButtonsY);
    ASSERT_TRUE(WaitFor([&] { return rig->Requests(kPlayVideo) > 0; })) << "no play request";
    const std::optional<std::string> played = rig->PlayedFile();
    ASSERT_TRUE(played) << "the receiver could not fetch the file";
    EXPECT_TRUE(*played == bytes) << played->size() << " of " << bytes.size() << " bytes";

    rig->ClickIn(*page, kPathX, kPathY);  // from the Play button to the path
    MendPathEnd(8, "notes.mp4");
    rig->ClickIn(*page, kPlayX, kButtonsY);
    ASSERT_TRUE(MessageShownAndClosed("media_page_not_media"))
        << "no message said the file is no media";
    EXPECT_EQ(rig->Requests(kPlayVideo), 1u) << "the receiver was asked to play a text file";
}

// A receiver that went away leaves the media page: its row is no longer
// shown ticked, and Play asks it for nothing (the page says no receiver is
// chosen); after that message the page has the keyboard again, and Escape
// closes it.
TEST_F(MediaFlow, AReceiverThatWentAwayIsNoLongerTickedOnTheMediaPage) {
    if (!Stage()) {
        return;
    }
    MediaFolder folder;
    ASSERT_TRUE(folder.MakeClip("clip.mp4"));
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    std::optional<XWindow> page = OpenMediaPage(*main);
    ASSERT_TRUE(page);
    rig->Type(folder.File("clip.mp4"));
    ASSERT_TRUE(rig->WaitForStill(*page));
    auto rowInk = [&] {
        return rig->DarkPixels(page->x + kRowX, page->y + kRowY, kRowWidth, kRowHeight);
    };
    ASSERT_GT(rowInk(), 20) << "the receiver is not listed on the page";

    rig->StopReceiver();
    EXPECT_TRUE(WaitFor([&] { return rowInk() == 0; }))
        << "the receiver that went away is still listed: " << rowInk() << " dark pixels";
    rig->Shot("media_page_receiver_gone");
    rig->ClickIn(*page, kPlayX, kButtonsY);
    EXPECT_TRUE(MessageShownAndClosed("media_page_no_receiver"))
        << "Play said nothing without a receiver";
    EXPECT_EQ(rig->Requests(kPlayVideo), 0u);
    // The keyboard is back in the page: Escape closes it.
    ASSERT_TRUE(rig->WaitForFocus(*page)) << "the keyboard did not come back to the page";
    rig->Key("Escape");
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_MEDIA").empty(); }))
        << "Escape left the page open";
}

// The media page and the TV offset dialog open beside the main window,
// within the screen and clear of the main window's title bar (its media,
// settings and close buttons), in a frame of the window manager's with
// their titles; Escape closes them, and so does the title bar's close button
// when they open again.
TEST_F(MediaFlow, SmallWindowsOpenFramedBesideTheMainWindowAndCloseWithEscape) {
    struct Row {
        const char* name;
        const char* className;
        const char* title;
        // Opens it the first or the second time (elsewhere on the same
        // button or window: a second click on the spot soon after the first
        // would be a double click).
        std::function<void(FlowRig&, const XWindow&, int)> open;
    } rows[] = {
        {"media page", "PEMU_MEDIA", "Media",
         [](FlowRig& r, const XWindow& main, int time) {
             r.ClickIn(main, kMediaButtonX - 8 + 16 * time, kMediaButtonY);
         }},
        {"tv offset", "pemu", "TV Offset Compensation",
         [](FlowRig& r, const XWindow& main, int time) {
             ASSERT_TRUE(ChooseFromCommandMenu(
                 r, main, MenuChoice{.item = kMenuTvOffset, .x = kBlankX + 100 * time}));
         }},
    };
    if (!Stage()) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    const int screenWidth = rig->ScreenWidth();
    const int screenHeight = FlowOptions().screenHeight;
    for (int time = 0; time < 2; ++time) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (time == 0 ? ", Escape" : ", close button"));
            row.open(*rig, *main, time);
            std::optional<XWindow> w = rig->WaitForWindow(row.className, row.title);
            ASSERT_TRUE(w) << "no window titled \"" << row.title << "\"\n" << rig->Report();
            ASSERT_TRUE(rig->WaitForFocus(*w));
            ASSERT_TRUE(rig->WaitForStill(*w));
            w = rig->WaitForWindow(row.className, row.title);  // where the frame put it
            ASSERT_TRUE(w);
            rig->Shot(std::string("beside_main_") + row.className);
            const std::optional<FlowRig::Frame> frame = rig->FrameOf(*w);
            ASSERT_TRUE(frame) << "the window manager keeps no frame extents";
            EXPECT_GT(frame->top, 10) << "no title bar";
            const Outer outer = OuterOf(*w, *frame);
            EXPECT_TRUE(outer.left >= 0 && outer.top >= 0 && outer.right <= screenWidth &&
                        outer.bottom <= screenHeight)
                << "off the screen: " << outer.left << "," << outer.top << " - " << outer.right
                << "," << outer.bottom;
            EXPECT_FALSE(
                Meet(outer, main->x, main->y, main->x + main->width, main->y + kMainTitleHeight))
                << "over the main window's buttons: " << outer.left << "," << outer.top;
            if (time == 0) {
                rig->Key("Escape");
            } else {
                // The title bar's close button, at its right end.
                rig->Click(outer.right - frame->right - kCloseFromRight,
                           outer.top + frame->top / 2);
            }
            EXPECT_TRUE(WaitFor([&] { return rig->Viewable(row.className, row.title).empty(); }))
                << (time == 0 ? "Escape" : "the close button") << " left it open";
        }
    }
}

// The extended screen ends while the main window lies partly on its
// monitor: once the screen has shrunk back, the window lies wholly on it,
// its close button in reach.
TEST_F(MediaFlow, TheMainWindowComesBackOntoTheScreenWhenTheExtendedScreenEnds) {
    if (!Stage(ExtendableScreenOptions())) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, kMenuExtend));
    ASSERT_TRUE(WaitFor([&] { return rig->ScreenWidth() == 2048; })) << "the screen never grew";
    rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile
    ASSERT_TRUE(ProjectionRuns()) << "the own tile started no projection";
    // Dragged by its empty bottom so that its right part lies on the monitor
    // and its own tile stays on the screen.
    const int shift = 550 - main->x;
    rig->Drag(main->x + kBlankX, main->y + kBlankY, main->x + kBlankX + shift, main->y + kBlankY);
    ASSERT_TRUE(WaitFor([&] {
        main = rig->WaitForMainWindow(0);
        return main && main->x + main->width > 1024;
    })) << "the drag left the window at "
        << (main ? main->x : -1);
    ASSERT_LT(main->x + kTileX[1] + 40, 1024) << "the own tile went off the screen";
    rig->ClickIn(*main, kTileX[1] + 40, kTileY[1] + 20);  // stop
    ASSERT_TRUE(WaitFor([&] { return rig->ScreenWidth() == 1024; }))
        << "the screen kept its growth after the projection ended";
    EXPECT_TRUE(WaitFor([&] {
        main = rig->WaitForMainWindow(0);
        return main && main->x >= 0 && main->x + main->width <= 1024;
    })) << "the main window lies at "
        << (main ? main->x : -1) << " to " << (main ? main->x + main->width : -1);
    rig->Shot("extended_screen_ended_window_on_screen");
}

}  // namespace
}  // namespace flows
