// The H.264 path's colour conversion (libyuv's luma, its own chroma) and the
// hand-written SSE2 one that image_encode_bench measures it against, both
// held to the plain fixed-point BT.601 limited-range formula with chroma
// rounded from each 2 x 2 square's sums: the hand-written one exactly, the
// channel's within one level and without leaning either way (a conversion
// that truncates, one level low on half the samples, loses 1 to 2 dB
// against the screen). Pictures with gradients, text, noise, saturated
// colours and lone dots, at every edge width; known colours land on limited
// range; and a rectangle converted on its own gives the whole frame's bytes
// there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/bgra_to_i420_sse2.h"
#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/BgraToI420.h"

namespace {

using ConvertFn = void (*)(const uint8_t*, size_t, int, int, uint8_t*, int, uint8_t*, int, uint8_t*,
                           int);

struct Converter {
    const char* name;
    ConvertFn convert;
    int tolerance;  // levels from the formula
};

const Converter kConverters[] = {
    {"channel's", bgra_to_i420::ConvertStrided, 1},
    {"hand-written SSE2", bgra_to_i420_sse2::ConvertStrided, 0},
};

struct Planes {
    int width, height;
    std::vector<uint8_t> y, u, v;
    Planes(int w, int h)
        : width(w),
          height(h),
          y(static_cast<size_t>(w) * h),
          u(static_cast<size_t>(w / 2) * (h / 2)),
          v(static_cast<size_t>(w / 2) * (h / 2)) {}
};

Planes Convert(const Converter& c, const std::vector<uint8_t>& px, int w, int h) {
    Planes p(w, h);
    c.convert(px.data(), static_cast<size_t>(w) * 4, w, h, p.y.data(), w, p.u.data(), w / 2,
              p.v.data(), w / 2);
    return p;
}

// The formula, one pixel (luma) or one 2 x 2 square (chroma) at a time.
Planes Reference(const std::vector<uint8_t>& px, int w, int h) {
    Planes p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &px[(static_cast<size_t>(y) * w + x) * 4];
            p.y[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>(((66 * s[2] + 129 * s[1] + 25 * s[0] + 128) >> 8) + 16);
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            int b = 0, g = 0, r = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* s = &px[(static_cast<size_t>(2 * y + dy) * w + 2 * x + dx) * 4];
                    b += s[0], g += s[1], r += s[2];
                }
            }
            const size_t at = static_cast<size_t>(y) * (w / 2) + x;
            p.u[at] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
            p.v[at] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
        }
    }
    return p;
}

enum class Kind { kNoise, kGradient, kText, kSaturated, kDots };

struct PictureKind {
    const char* name;
    Kind kind;
};

const PictureKind kKinds[] = {
    {"noise", Kind::kNoise},
    {"gradient", Kind::kGradient},
    {"text", Kind::kText},
    {"saturated colours", Kind::kSaturated},
    // One lit pixel per 2 x 2 square, a different corner in each: chroma
    // that took one pixel of the square instead of its average is far off.
    {"lone dots", Kind::kDots},
};

std::vector<uint8_t> Picture(Kind kind, int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    uint32_t seed = 2024u + static_cast<uint32_t>(w);
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            int b = 0, g = 0, r = 0;
            switch (kind) {
                case Kind::kNoise:
                    b = next() & 255, g = next() & 255, r = next() & 255;
                    break;
                case Kind::kGradient:
                    b = x * 255 / std::max(1, w - 1), g = y * 255 / std::max(1, h - 1);
                    r = (x + y) * 255 / std::max(1, w + h - 2);
                    break;
                case Kind::kText:
                    b = g = r = ((x % 5 == 1 || y % 7 == 3) && (x + y) % 3 != 0) ? 24 : 244;
                    break;
                case Kind::kSaturated: {
                    const uint32_t n = next();
                    b = (n & 1) ? 255 : 0, g = (n & 2) ? 255 : 0, r = (n & 4) ? 255 : 0;
                    break;
                }
                case Kind::kDots: {
                    const int corner = (x / 2 + y / 2) % 4;
                    if ((x % 2) + 2 * (y % 2) == corner) {
                        b = (x * 37) & 255, g = (y * 91) & 255, r = 255;
                    }
                    break;
                }
            }
            p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(r), p[3] = static_cast<uint8_t>(next());
        }
    }
    return px;
}

// The largest distance between two planes.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    }
    return largest;
}

// The signed differences of a chroma plane from the formula's, summed, to
// tell a conversion that rounds from one that truncates.
struct Lean {
    long long sum = 0;
    long long samples = 0;
    void Add(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
        for (size_t i = 0; i < got.size(); ++i) {
            sum += int{got[i]} - int{want[i]};
        }
        samples += static_cast<long long>(got.size());
    }
    double Mean() const {
        return samples ? static_cast<double>(sum) / static_cast<double>(samples) : 0;
    }
};

bool InRange(const std::vector<uint8_t>& plane, uint8_t low, uint8_t high) {
    return std::all_of(plane.begin(), plane.end(),
                       [&](uint8_t v) { return v >= low && v <= high; });
}

}  // namespace

// Every even width up to three vector widths of either path and past it, so
// that each mix of vector rows and leftover pixels runs; the first and last
// rows and columns are the picture's edges.
// Over all of them, U and V must not lean: their mean difference from the
// formula stays within a tenth of a level.
TEST(BgraToI420Test, EveryPictureAndWidthStaysWithinOneLevelOfTheFormulaWithoutLeaning) {
    std::vector<std::pair<int, int>> sizes = {{14, 6}, {16, 4}, {70, 34}, {1922, 4}};
    for (int w = 2; w <= 100; w += 2) {
        sizes.emplace_back(w, 2);
    }
    for (const Converter& c : kConverters) {
        Lean leanU, leanV;
        for (const PictureKind& k : kKinds) {
            for (const auto& [w, h] : sizes) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", " << k.name << ", " << w << "x" << h);
                const std::vector<uint8_t> px = Picture(k.kind, w, h);
                const Planes got = Convert(c, px, w, h);
                const Planes want = Reference(px, w, h);
                ASSERT_LE(LargestDifference(got.y, want.y), c.tolerance);
                ASSERT_LE(LargestDifference(got.u, want.u), c.tolerance);
                ASSERT_LE(LargestDifference(got.v, want.v), c.tolerance);
                leanU.Add(got.u, want.u);
                leanV.Add(got.v, want.v);
                ASSERT_TRUE(InRange(got.y, 16, 235));
                ASSERT_TRUE(InRange(got.u, 16, 240));
                ASSERT_TRUE(InRange(got.v, 16, 240));
            }
        }
        // A whole desktop-like frame, as the channel converts one.
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> frame = MakeTestPicture(1920, 1080);
        const Planes got = Convert(c, frame, 1920, 1080);
        const Planes want = Reference(frame, 1920, 1080);
        EXPECT_LE(LargestDifference(got.y, want.y), c.tolerance);
        EXPECT_LE(LargestDifference(got.u, want.u), c.tolerance);
        EXPECT_LE(LargestDifference(got.v, want.v), c.tolerance);
        leanU.Add(got.u, want.u);
        leanV.Add(got.v, want.v);
        EXPECT_NEAR(leanU.Mean(), 0.0, 0.1) << "U";
        EXPECT_NEAR(leanV.Mean(), 0.0, 0.1) << "V";
    }
}

// BT.601 limited range: black at 16, white at 235, the primaries where the
// standard puts them (rounded from its real-valued matrix).
TEST(BgraToI420Test, KnownColoursLandOnLimitedRange) {
    const struct {
        uint8_t b, g, r;
        uint8_t y, u, v;
    } cases[] = {
        {255, 255, 255, 235, 128, 128},  // white
        {0, 0, 0, 16, 128, 128},         // black
        {128, 128, 128, 126, 128, 128},  // grey
        {0, 0, 255, 82, 90, 240},        // red
        {0, 255, 0, 145, 54, 34},        // green
        {255, 0, 0, 41, 240, 110},       // blue
        {0, 255, 255, 210, 16, 146},     // yellow
    };
    for (const Converter& conv : kConverters) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << conv.name << ", " << int(c.r) << "," << int(c.g) << "," << int(c.b));
            constexpr int kW = 40, kH = 2;
            std::vector<uint8_t> px(kW * kH * 4);
            for (size_t i = 0; i < px.size(); i += 4) {
                px[i] = c.b, px[i + 1] = c.g, px[i + 2] = c.r, px[i + 3] = 0xFF;
            }
            const Planes got = Convert(conv, px, kW, kH);
            EXPECT_LE(LargestDifference(got.y, std::vector<uint8_t>(got.y.size(), c.y)), 1);
            EXPECT_LE(LargestDifference(got.u, std::vector<uint8_t>(got.u.size(), c.u)), 1);
            EXPECT_LE(LargestDifference(got.v, std::vector<uint8_t>(got.v.size(), c.v)), 1);
        }
    }
}

// The H.264 channel converts only the rectangles that changed into its kept
// picture, and the module converts into x264's picture, whose rows are
// longer than the picture: a rectangle at even coordinates, read from the
// frame's rows and written through the planes' strides, must give exactly
// the whole frame's bytes there and leave every other byte alone.
TEST(BgraToI420Test, ARectangleConvertedAloneGivesTheWholeFramesBytesThere) {
    constexpr int kW = 132, kH = 20;
    constexpr int kYStride = kW + 28, kCStride = kW / 2 + 10;  // padded rows
    constexpr uint8_t kUntouched = 0xA5;
    const std::vector<uint8_t> px = Picture(Kind::kNoise, kW, kH);
    for (const Converter& c : kConverters) {
        std::vector<uint8_t> wholeY(size_t{kYStride} * kH), wholeU(size_t{kCStride} * kH / 2),
            wholeV(wholeU.size());
        c.convert(px.data(), size_t{kW} * 4, kW, kH, wholeY.data(), kYStride, wholeU.data(),
                  kCStride, wholeV.data(), kCStride);
        for (int rw = 2; rw <= 70; rw += 2) {
            for (const int rh : {2, 14}) {
                // At the left edge, inside, and at the bottom right corner.
                const int places[][2] = {{0, 0}, {34, 2}, {kW - rw, kH - rh}};
                for (const auto& place : places) {
                    const int x0 = place[0], y0 = place[1];
                    SCOPED_TRACE(testing::Message()
                                 << c.name << ", " << rw << "x" << rh << " at " << x0 << "," << y0);
                    std::vector<uint8_t> y(wholeY.size(), kUntouched), u(wholeU.size(), kUntouched),
                        v(wholeV.size(), kUntouched);
                    const size_t chromaAt = size_t(y0 / 2) * kCStride + size_t(x0 / 2);
                    c.convert(&px[(size_t(y0) * kW + size_t(x0)) * 4], size_t{kW} * 4, rw, rh,
                              &y[size_t(y0) * kYStride + size_t(x0)], kYStride, &u[chromaAt],
                              kCStride, &v[chromaAt], kCStride);
                    for (size_t i = 0; i < y.size(); ++i) {
                        const int row = static_cast<int>(i / kYStride);
                        const int col = static_cast<int>(i % kYStride);
                        const bool inside =
                            row >= y0 && row < y0 + rh && col >= x0 && col < x0 + rw;
                        ASSERT_EQ(y[i], inside ? wholeY[i] : kUntouched) << col << "," << row;
                    }
                    for (size_t i = 0; i < u.size(); ++i) {
                        const int row = static_cast<int>(i / kCStride);
                        const int col = static_cast<int>(i % kCStride);
                        const bool inside = row >= y0 / 2 && row < (y0 + rh) / 2 && col >= x0 / 2 &&
                                            col < (x0 + rw) / 2;
                        ASSERT_EQ(u[i], inside ? wholeU[i] : kUntouched) << col << "," << row;
                        ASSERT_EQ(v[i], inside ? wholeV[i] : kUntouched) << col << "," << row;
                    }
                }
            }
        }
    }
}
