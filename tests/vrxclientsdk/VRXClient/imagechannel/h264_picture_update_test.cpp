// The H.264 channel keeps its picture in the encoder's 4:2:0 form and
// converts only the blocks that changed into it: the updated planes must be
// byte for byte those of a conversion of the whole new frame, wherever the
// changed rectangles lie (odd corners, one pixel, the picture's edges, a
// rectangle inside another) and however many a frame has; the cells behind
// the planes tell the encoder where they changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/ProcessGlobals.h"
#include "vrxclientsdk/VRXClient/imagechannel/H264Encoder.h"

namespace {

constexpr int kUpdateW = 192, kUpdateH = 108;  // not multiples of 16 or 8: the scalar tails run too

struct UpdateRect {
    int x1, y1, x2, y2;
};

IMAGE_BLOCK UpdatePictureOf(std::vector<uint8_t>& px) {
    IMAGE_BLOCK b;
    b.pBits = px.data();
    b.x1 = b.y1 = 0;
    b.x2 = kUpdateW - 1;
    b.y2 = kUpdateH - 1;
    b.width = kUpdateW;
    b.height = kUpdateH;
    b.stride = kUpdateW * 4;
    b.frameRows = kUpdateH;
    b.sourceFormat = b.colorFormat = COLOR_FORMAT_BGRA;
    return b;
}

// `next` is `before` with the rectangles' pixels replaced by new ones.
std::vector<uint8_t> UpdateChanged(const std::vector<uint8_t>& before,
                                   const std::vector<UpdateRect>& rects, uint32_t seed) {
    std::vector<uint8_t> next = before;
    for (const UpdateRect& r : rects) {
        for (int y = r.y1; y <= r.y2; ++y) {
            for (int x = r.x1; x <= r.x2; ++x) {
                for (int c = 0; c < 4; ++c) {
                    seed = seed * 1103515245u + 12345u;
                    next[(static_cast<size_t>(y) * kUpdateW + x) * 4 + c] =
                        static_cast<uint8_t>(seed >> 24);
                }
            }
        }
    }
    return next;
}

struct UpdateCase {
    const char* name;
    std::vector<UpdateRect> rects;
};

const UpdateCase kUpdateCases[] = {
    {"one pixel at odd coordinates", {{37, 21, 37, 21}}},
    {"odd corners", {{3, 5, 60, 44}}},
    {"the last column and row",
     {{kUpdateW - 1, 0, kUpdateW - 1, kUpdateH - 1},
      {0, kUpdateH - 1, kUpdateW - 1, kUpdateH - 1}}},
    {"the whole picture", {{0, 0, kUpdateW - 1, kUpdateH - 1}}},
    {"a rectangle inside another", {{10, 10, 100, 80}, {20, 31, 21, 32}}},
    {"many small ones, typing",
     {{8, 8, 15, 23}, {16, 8, 23, 23}, {24, 8, 31, 23}, {120, 90, 127, 105}, {177, 1, 190, 6}}},
};

}  // namespace

// Behind the planes, the prepared picture marks the 16 x 16 cells in which
// it changed since the encoder last coded it: all of them after a whole
// conversion; after an update, every changed pixel's cell and only cells
// that a changed rectangle reaches.
TEST(H264PictureUpdateTest, ConvertingTheChangedBlocksGivesTheWholeFramesPlanesAndMarksTheirCells) {
    H264Encoder encoder(ProcessGlobals::Get().Encoders());
    const size_t planes = size_t{kUpdateW} * kUpdateH * 3 / 2;
    constexpr int kCellsPerRow = (kUpdateW + 15) / 16;
    ASSERT_EQ(H264Encoder::CellBytes(kUpdateW, kUpdateH), size_t{kCellsPerRow} * 7);
    const size_t bytes = planes + H264Encoder::CellBytes(kUpdateW, kUpdateH);
    std::vector<uint8_t> before = MakeTestPicture(kUpdateW, kUpdateH, 1);
    uint32_t seed = 7;
    for (const UpdateCase& c : kUpdateCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> kept(bytes);
        IMAGE_BLOCK old = UpdatePictureOf(before);
        encoder.Prepare(old, kept.data());
        EXPECT_TRUE(std::all_of(kept.begin() + planes, kept.end(), [](uint8_t b) { return b; }));
        std::fill(kept.begin() + planes, kept.end(), 0);  // as after coding it

        std::vector<uint8_t> after = UpdateChanged(before, c.rects, seed++);
        IMAGE_BLOCK now = UpdatePictureOf(after);
        for (const UpdateRect& r : c.rects) {
            ASSERT_TRUE(encoder.PrepareChanged(now, r.x1, r.y1, r.x2, r.y2, kept.data()));
        }
        std::vector<uint8_t> whole(bytes);
        encoder.Prepare(now, whole.data());
        EXPECT_TRUE(std::equal(kept.begin(), kept.begin() + planes, whole.begin()));
        // The changes are really there: the old planes differ.
        std::vector<uint8_t> stale(bytes);
        encoder.Prepare(old, stale.data());
        EXPECT_FALSE(std::equal(stale.begin(), stale.begin() + planes, whole.begin()));

        const uint8_t* cells = kept.data() + planes;
        for (int y = 0; y < kUpdateH; ++y) {
            for (int x = 0; x < kUpdateW; ++x) {
                const size_t at = (static_cast<size_t>(y) * kUpdateW + x) * 4;
                if (!std::equal(&after[at], &after[at] + 3, &before[at])) {
                    ASSERT_TRUE(cells[(y / 16) * kCellsPerRow + x / 16]) << x << "," << y;
                }
            }
        }
        for (int cy = 0; cy * 16 < kUpdateH; ++cy) {
            for (int cx = 0; cx < kCellsPerRow; ++cx) {
                // A rectangle widened to whole 2 x 2 squares reaches the cell.
                const bool reached =
                    std::any_of(c.rects.begin(), c.rects.end(), [&](const UpdateRect& r) {
                        return (r.x1 & ~1) < (cx + 1) * 16 && (r.x2 | 1) >= cx * 16 &&
                               (r.y1 & ~1) < (cy + 1) * 16 && (r.y2 | 1) >= cy * 16;
                    });
                EXPECT_EQ(cells[cy * kCellsPerRow + cx] != 0, reached)
                    << "cell " << cx << "," << cy;
            }
        }
        before = after;
    }
}
