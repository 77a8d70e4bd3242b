// Every coding through one harness: encode with the sender's encoder,
// decode with the simulated receiver's decoder, compare with the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynload.h"
#include "tests/receiver/image/BlockDecoder.h"
#include "tests/vrxclientsdk/VRXClient/imagechannel/vemrin_module.h"
#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/imagechannel/LzoCompressor.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/BgraToI420.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/PexloApi.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/VemrinApi.h"

namespace {

receiver::Canvas CanvasOf(const std::vector<uint8_t>& px, int w, int h) {
    receiver::Canvas c(w, h);
    c.Put(0, 0, w, h, px.data(), static_cast<size_t>(w) * 4);
    return c;
}

receiver::ImageBlockHeader HeaderFor(int encoding, int w, int h, size_t length) {
    receiver::ImageBlockHeader hd;
    hd.bitsPerPixel = 32;
    hd.encoding = static_cast<uint8_t>(encoding);
    hd.x2 = static_cast<uint16_t>(w - 1);
    hd.y2 = static_cast<uint16_t>(h - 1);
    hd.rawSize = static_cast<uint32_t>(w * h * 4);
    hd.length = static_cast<uint32_t>(length);
    return hd;
}

struct Pexlo {
    std::unique_ptr<platform::DynamicLibrary> lib = platform::DynamicLibrary::Load("Pexlo");
    PexloInitFn init = lib ? lib->Entry<PexloInitFn>(kPexloInitEntry) : nullptr;
    PexloEncodeFn encode = lib ? lib->Entry<PexloEncodeFn>(kPexloEncodeEntry) : nullptr;
    PexloCloseFn close = lib ? lib->Entry<PexloCloseFn>(kPexloCloseEntry) : nullptr;
    PexloEncodeStrideFn encodeStride =
        lib ? lib->Entry<PexloEncodeStrideFn>(kPexloEncodeStrideEntry) : nullptr;
};

}  // namespace

// Limits calibrated on the test picture (measured: 320x240 at quality 85
// 38.1 dB, at 100 43.6 dB, bounded by the 4:2:0 chroma; 37x21 32.2 dB; 64x32
// 34.0 dB), about 2 dB below the measurements.
TEST(PexloModuleTest, EncodesJpegThatDecodesAboveThePsnrLimit) {
    Pexlo pexlo;
    ASSERT_TRUE(pexlo.init && pexlo.encode && pexlo.close);
    void* handle = pexlo.init();
    ASSERT_NE(handle, nullptr);
    struct Case {
        int width, height, quality;
        unsigned long capacity;  // 0: the worst case
        double minPsnr;
    } cases[] = {
        {320, 240, 85, 0, 36.0},
        {320, 240, 100, 0, 41.5},
        {37, 21, 85, 0, 30.0},            // odd sizes
        {64, 32, 85, 64 * 32 * 4, 32.0},  // a buffer below TurboJPEG's worst case
    };
    auto decoder = receiver::BlockDecoder::CreateJpeg();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality);
        std::vector<uint8_t> src = MakeTestPicture(c.width, c.height);
        std::vector<uint8_t> out(c.capacity ? c.capacity : c.width * c.height * 4 + 4096);
        unsigned long length = out.size();
        ASSERT_EQ(pexlo.encode(handle, out.data(), &length, src.data(), c.width, c.height,
                               kPexloPixelBits, c.quality, kPexloSubsample420),
                  0);
        receiver::Canvas canvas(c.width, c.height);
        bool key = false;
        ASSERT_EQ(
            decoder->Decode(HeaderFor(4, c.width, c.height, length), out.data(), canvas, &key), "");
        const double psnr =
            receiver::Psnr(canvas, 0, 0, CanvasOf(src, c.width, c.height), 0, 0, c.width, c.height);
        EXPECT_GE(psnr, c.minPsnr);
    }
    pexlo.close(handle);
}

// The channel codes a changed rectangle where it lies in the captured frame:
// the stride entry must give the very bytes that the packed copy gives.
TEST(PexloModuleTest, CodesARectangleOfAWiderFrameAsItsPackedCopy) {
    Pexlo pexlo;
    ASSERT_TRUE(pexlo.init && pexlo.encode && pexlo.encodeStride && pexlo.close);
    void* handle = pexlo.init();
    ASSERT_NE(handle, nullptr);
    constexpr int kFrameW = 200, kFrameH = 120;
    const std::vector<uint8_t> frame = MakeTestPicture(kFrameW, kFrameH);
    const int stride = kFrameW * 4;
    struct Case {
        int x, y, width, height, quality;
    } cases[] = {
        {16, 32, 96, 64, 85},            // aligned, inside
        {3, 7, 37, 21, 100},             // odd position and size
        {0, 0, kFrameW, kFrameH, 85},    // the whole frame (rows packed)
        {kFrameW - 48, 80, 48, 40, 85},  // up to the frame's right edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        std::vector<uint8_t> packed;
        for (int row = 0; row < c.height; ++row) {
            const uint8_t* from = frame.data() + (c.y + row) * stride + c.x * 4;
            packed.insert(packed.end(), from, from + c.width * 4);
        }
        std::vector<uint8_t> expected(c.width * c.height * 4 + 4096);
        std::vector<uint8_t> got(expected.size());
        unsigned long expectedLength = expected.size();
        unsigned long gotLength = got.size();
        ASSERT_EQ(pexlo.encode(handle, expected.data(), &expectedLength, packed.data(), c.width,
                               c.height, kPexloPixelBits, c.quality, kPexloSubsample420),
                  0);
        ASSERT_EQ(pexlo.encodeStride(handle, got.data(), &gotLength,
                                     frame.data() + c.y * stride + c.x * 4, c.width, c.height,
                                     stride, kPexloPixelBits, c.quality, kPexloSubsample420),
                  0);
        ASSERT_EQ(gotLength, expectedLength);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + gotLength, expected.begin()));
    }
    // Rows closer together than a row of the rectangle are refused.
    std::vector<uint8_t> out(64 * 64 * 4);
    unsigned long length = out.size();
    EXPECT_EQ(pexlo.encodeStride(handle, out.data(), &length, frame.data(), 64, 64, 64 * 4 - 4,
                                 kPexloPixelBits, 85, kPexloSubsample420),
              kPexloBadArgument);
    pexlo.close(handle);
}

TEST(PexloModuleTest, RefusesBadArgumentsAndSmallBuffers) {
    Pexlo pexlo;
    ASSERT_TRUE(pexlo.init);
    void* handle = pexlo.init();
    std::vector<uint8_t> src = MakeTestPicture(64, 64);
    std::vector<uint8_t> out(64);
    struct Case {
        const char* name;
        int pixelBits, quality, subsampling, width;
        unsigned long capacity;
        int result;
    } cases[] = {
        {"pixel mode", 32, 85, 420, 64, 64, kPexloBadArgument},
        {"quality", 24, 0, 420, 64, 64, kPexloBadArgument},
        {"subsampling", 24, 85, 411, 64, 64, kPexloBadArgument},
        {"width", 24, 85, 420, 0, 64, kPexloBadArgument},
        {"output too small", 24, 85, 420, 64, 64, kPexloOutputTooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long length = c.capacity;
        EXPECT_EQ(pexlo.encode(handle, out.data(), &length, src.data(), c.width, 64, c.pixelBits,
                               c.quality, c.subsampling),
                  c.result);
    }
    EXPECT_EQ(pexlo.encode(nullptr, out.data(), nullptr, src.data(), 64, 64, 24, 85, 420),
              kPexloBadArgument);
    pexlo.close(handle);
    pexlo.close(nullptr);
}

// Limits calibrated on the moving test picture: every picture measured 41.4
// to 41.9 dB, at quality 85 and 100 alike (the 4:2:0 round trip of the
// colours bounds it); the limit leaves about 2 dB.
TEST(VemrinModuleTest, EncodesAnnexBPicturesOneAccessUnitEach) {
    Vemrin vemrin;
    ASSERT_TRUE(vemrin.init && vemrin.encode && vemrin.reconfig && vemrin.close);
    constexpr int kW = 320, kH = 240;
    void* handle = nullptr;
    ASSERT_EQ(vemrin.init(&handle, kW, kH, 85), 0);
    auto decoder = receiver::BlockDecoder::CreateH264();
    ASSERT_NE(decoder, nullptr);
    std::vector<uint8_t> out(kW * kH * 4);
    receiver::Canvas canvas(kW, kH);
    struct Step {
        int frameType;  // asked for
        int quality;    // 0: unchanged
        bool key;       // expected IDR
        double minPsnr;
    } steps[] = {
        {kVemrinAnyFrame, 0, true, 39.5},  // the first picture is always IDR
        {kVemrinAnyFrame, 0, false, 39.5},  {kVemrinAnyFrame, 0, false, 39.5},
        {kVemrinKeyFrame, 100, true, 39.5},  // on demand, at the top quality
        {kVemrinAnyFrame, 85, false, 39.5},
    };
    int phase = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "picture " << phase);
        if (s.quality) {
            ASSERT_EQ(vemrin.reconfig(handle, s.quality), 0);
        }
        std::vector<uint8_t> src = MakeTestPicture(kW, kH, phase++);
        for (size_t i = 3; i < src.size(); i += 4) {
            src[i] = 0xFF;  // B, G, R, A
        }
        unsigned long length = out.size();
        int type = s.frameType;
        ASSERT_EQ(vemrin.encode(handle, src.data(), out.data(), &length, &type), 0);
        ASSERT_GT(length, 4u);
        EXPECT_EQ(out[0], 0);  // Annex-B start code
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(type, s.key ? kVemrinKeyFrame : kVemrinInterFrame);
        bool key = false;
        ASSERT_EQ(decoder->Decode(HeaderFor(7, kW, kH, length), out.data(), canvas, &key), "");
        EXPECT_EQ(key, s.key);
        if (s.key) {
            // An IDR picture decodes on its own.
            auto fresh = receiver::BlockDecoder::CreateH264();
            receiver::Canvas alone(kW, kH);
            bool aloneKey = false;
            EXPECT_EQ(fresh->Decode(HeaderFor(7, kW, kH, length), out.data(), alone, &aloneKey),
                      "");
        }
        const double psnr = receiver::Psnr(canvas, 0, 0, CanvasOf(src, kW, kH), 0, 0, kW, kH);
        EXPECT_GE(psnr, s.minPsnr);
    }
    unsigned long tiny = 8;
    int type = kVemrinKeyFrame;
    std::vector<uint8_t> src = MakeTestPicture(kW, kH);
    EXPECT_EQ(vemrin.encode(handle, src.data(), out.data(), &tiny, &type), kVemrinOutputTooSmall);
    vemrin.close(handle);
}

// The channel converts the captured pixels to 4:2:0 itself and hands the
// planes over: the stream must be the one the pixel entry gives.
TEST(VemrinModuleTest, ThePlanesEntryCodesTheSameStreamAsThePixelEntry) {
    Vemrin vemrin;
    ASSERT_TRUE(vemrin.init && vemrin.encode && vemrin.encodeI420 && vemrin.close);
    constexpr int kW = 320, kH = 240;
    void* byPixels = nullptr;
    void* byPlanes = nullptr;
    ASSERT_EQ(vemrin.init(&byPixels, kW, kH, 85), 0);
    ASSERT_EQ(vemrin.init(&byPlanes, kW, kH, 85), 0);
    std::vector<uint8_t> planes(kW * kH * 3 / 2);
    std::vector<uint8_t> expected(kW * kH * 4), got(kW * kH * 4);
    for (int picture = 0; picture < 4; ++picture) {
        SCOPED_TRACE(testing::Message() << "picture " << picture);
        const std::vector<uint8_t> src = MakeTestPicture(kW, kH, picture);
        bgra_to_i420::Convert(src.data(), kW, kH, planes.data(), kW, planes.data() + kW * kH,
                              kW / 2, planes.data() + kW * kH * 5 / 4, kW / 2);
        const int asked = picture == 2 ? kVemrinKeyFrame : kVemrinAnyFrame;
        int expectedType = asked, gotType = asked;
        unsigned long expectedLength = expected.size(), gotLength = got.size();
        ASSERT_EQ(
            vemrin.encode(byPixels, src.data(), expected.data(), &expectedLength, &expectedType),
            0);
        ASSERT_EQ(vemrin.encodeI420(byPlanes, planes.data(), got.data(), &gotLength, &gotType), 0);
        EXPECT_EQ(gotType, expectedType);
        ASSERT_EQ(gotLength, expectedLength);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + gotLength, expected.begin()));
    }
    unsigned long length = got.size();
    int type = kVemrinAnyFrame;
    EXPECT_EQ(vemrin.encodeI420(byPlanes, nullptr, got.data(), &length, &type), kVemrinBadArgument);
    vemrin.close(byPixels);
    vemrin.close(byPlanes);
}

namespace {

struct CellRect {
    int x1, y1, x2, y2;
};

// Codes pictures through the cells entry and decodes them as a receiver would.
class CellCoder {
public:
    static constexpr int kW = 320, kH = 240;
    static constexpr int kCellsPerRow = (kW + kVemrinCellSize - 1) / kVemrinCellSize;

    CellCoder(const Vemrin& vemrin, int quality) : m_vemrin(vemrin) {
        EXPECT_EQ(m_vemrin.init(&m_handle, kW, kH, quality), 0);
    }
    ~CellCoder() { m_vemrin.close(m_handle); }

    // Codes `src`, telling the encoder that only `declared` changed (null:
    // any of it may have), and returns the decoded picture's PSNR over
    // `area` against `reference`.
    double Code(const std::vector<uint8_t>& src, const std::vector<CellRect>* declared,
                const std::vector<uint8_t>& reference, const CellRect& area) {
        bgra_to_i420::Convert(src.data(), kW, kH, m_planes.data(), kW, m_planes.data() + kW * kH,
                              kW / 2, m_planes.data() + kW * kH * 5 / 4, kW / 2);
        std::vector<uint8_t> cells(size_t{kCellsPerRow} * ((kH + 15) / 16), 0);
        for (const CellRect& r : declared ? *declared : std::vector<CellRect>{}) {
            for (int cy = r.y1 / 16; cy <= r.y2 / 16; ++cy) {
                for (int cx = r.x1 / 16; cx <= r.x2 / 16; ++cx) {
                    cells[cy * kCellsPerRow + cx] = 1;
                }
            }
        }
        unsigned long length = m_out.size();
        int type = kVemrinAnyFrame;
        EXPECT_EQ(m_vemrin.encodeCells(m_handle, m_planes.data(), declared ? cells.data() : nullptr,
                                       m_out.data(), &length, &type),
                  0);
        bool key = false;
        EXPECT_EQ(m_decoder->Decode(HeaderFor(7, kW, kH, length), m_out.data(), m_canvas, &key),
                  "");
        return Psnr(reference, area);
    }
    // The last decoded picture's PSNR over `area` against `reference`.
    double Psnr(const std::vector<uint8_t>& reference, const CellRect& area) const {
        return receiver::Psnr(m_canvas, area.x1, area.y1, CanvasOf(reference, kW, kH), area.x1,
                              area.y1, area.x2 - area.x1 + 1, area.y2 - area.y1 + 1);
    }
    void SetQuality(int quality) { EXPECT_EQ(m_vemrin.reconfig(m_handle, quality), 0); }

private:
    const Vemrin& m_vemrin;
    void* m_handle = nullptr;
    std::unique_ptr<receiver::BlockDecoder> m_decoder = receiver::BlockDecoder::CreateH264();
    receiver::Canvas m_canvas{kW, kH};
    std::vector<uint8_t> m_planes = std::vector<uint8_t>(kW * kH * 3 / 2);
    std::vector<uint8_t> m_out = std::vector<uint8_t>(kW * kH * 4);
};

void Scribble(std::vector<uint8_t>& px, const CellRect& r, uint32_t seed) {
    for (int y = r.y1; y <= r.y2; ++y) {
        for (int x = r.x1; x <= r.x2; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * CellCoder::kW + x) * 4];
            seed = seed * 1103515245u + 12345u;
            const bool ink = (seed >> 24) % 3 != 0;
            p[0] = ink ? 30 : 250, p[1] = ink ? 40 : 240, p[2] = ink ? 200 : 230;
        }
    }
}

}  // namespace

// A picture updated in a few places comes with the cells that changed: it
// decodes as well as when the encoder is told nothing (and looks at all of
// it). Told that nothing changed where something did, the encoder keeps the
// old pixels there: the cells are followed, not merely accepted.
TEST(VemrinModuleTest, TheCellsEntryCodesTheChangedCellsAndKeepsTheOthers) {
    Vemrin vemrin;
    ASSERT_TRUE(vemrin.init && vemrin.encodeCells && vemrin.reconfig && vemrin.close);
    constexpr int kW = CellCoder::kW, kH = CellCoder::kH;
    const CellRect all{0, 0, kW - 1, kH - 1};
    {
        CellCoder told(vemrin, 85), untold(vemrin, 85);
        std::vector<uint8_t> src = MakeTestPicture(kW, kH, 0);
        told.Code(src, nullptr, src, all);
        untold.Code(src, nullptr, src, all);
        const std::vector<std::vector<CellRect>> frames = {
            {{37, 21, 43, 35}},
            {{3, 5, 60, 44}, {250, 200, 251, 201}},
            {{kW - 9, kH - 17, kW - 1, kH - 1}, {128, 0, 143, 15}},
        };
        for (size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            for (const CellRect& r : frames[f]) {
                Scribble(src, r, static_cast<uint32_t>(f + 1));
            }
            const double withCells = told.Code(src, &frames[f], src, all);
            const double without = untold.Code(src, nullptr, src, all);
            EXPECT_GE(withCells, without - 0.5);
            EXPECT_GE(withCells, 30.0);
        }
    }
    // The picture coded at the top quality is the reference of one at 85,
    // so that its macroblocks may be kept.
    CellCoder coder(vemrin, 100);
    std::vector<uint8_t> src = MakeTestPicture(kW, kH, 3);
    coder.Code(src, nullptr, src, all);
    coder.SetQuality(85);
    const std::vector<uint8_t> before = src;
    const CellRect hidden{160, 96, 191, 127};  // two by two whole cells
    Scribble(src, hidden, 9);
    const std::vector<CellRect> elsewhere = {{0, 0, 15, 15}};
    EXPECT_GE(coder.Code(src, &elsewhere, before, hidden), 39.5) << "kept as it was";
    const double stale = coder.Psnr(src, hidden);
    const std::vector<CellRect> there = {hidden};
    // Calibrated: the scribble coded measured 18.6 dB, the old pixels 7.5 dB.
    EXPECT_GE(coder.Code(src, &there, src, hidden), stale + 6.0) << "coded once declared";
}

TEST(VemrinModuleTest, RefusesOddOrEmptySizes) {
    Vemrin vemrin;
    ASSERT_TRUE(vemrin.init);
    // Past 16384 on a side the module refuses before x264 does (which would
    // leak a little).
    const int sizes[][2] = {{321, 240}, {320, 241}, {0, 240}, {16386, 16}, {16, 16386}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
        void* handle = reinterpret_cast<void*>(1);
        EXPECT_NE(
            vemrin.init(&handle, static_cast<uint16_t>(s[0]), static_cast<uint16_t>(s[1]), 85), 0);
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_EQ(vemrin.init(nullptr, 320, 240, 85), kVemrinBadArgument);
}

TEST(LzoCompressorTest, RoundTripsExactlyThroughTheReceiverDecoder) {
    auto lzo = LzoCompressor::Create();
    ASSERT_NE(lzo, nullptr);
    auto decoder = receiver::BlockDecoder::CreateLzo(true);
    const int sizes[][2] = {{320, 240}, {1, 1}, {33, 7}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
        std::vector<uint8_t> src = MakeTestPicture(s[0], s[1]);
        for (size_t i = 3; i < src.size(); i += 4) {
            src[i] = 0xFF;  // the canvas keeps X at 0xFF
        }
        std::vector<uint8_t> out(LzoCompressor::Bound(src.size()));
        const long n = lzo->Compress(src.data(), src.size(), out.data(), out.size());
        ASSERT_GT(n, 0);
        receiver::Canvas canvas(s[0], s[1]);
        bool key = false;
        ASSERT_EQ(decoder->Decode(HeaderFor(2, s[0], s[1], static_cast<size_t>(n)), out.data(),
                                  canvas, &key),
                  "");
        EXPECT_EQ(canvas.Pixels(), src);
    }
    std::vector<uint8_t> src(100);
    std::vector<uint8_t> out(50);
    EXPECT_EQ(lzo->Compress(src.data(), src.size(), out.data(), out.size()), -1);
}
