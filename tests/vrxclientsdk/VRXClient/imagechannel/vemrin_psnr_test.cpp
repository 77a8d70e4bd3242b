// The H.264 module's PSNR measure (Vemrin_MeasurePsnr / Vemrin_MeasuredPsnr),
// which the benchmarks report as the stream PSNR: it must be the PSNR of
// what a decoder shows against the pictures given, over pictures with and
// without cell hints, key frames, quality changes and pictures whose rows
// the rate cap made x264 code again; and measuring must not change the
// stream.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/vrxclientsdk/VRXClient/imagechannel/vemrin_module.h"
#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/BgraToI420.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/VemrinApi.h"

// A named namespace: the tests of this folder are compiled together.
namespace vemrin_psnr_test {
namespace {

// Not a multiple of 16 high: the last row of macroblocks reaches past the picture.
constexpr int kW = 352, kH = 200;
constexpr int kCellsPerRow = (kW + kVemrinCellSize - 1) / kVemrinCellSize;
constexpr size_t kLuma = size_t{kW} * kH;

// libavcodec's H.264 decoder, one picture out per access unit in.
class Decoder {
public:
    Decoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (m_ctx) {
            m_ctx->thread_count = 1;
            m_ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
            if (avcodec_open2(m_ctx, codec, nullptr) < 0) {
                avcodec_free_context(&m_ctx);
            }
        }
    }
    ~Decoder() {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_ctx);
    }
    bool Valid() const { return m_ctx && m_frame && m_packet; }

    // Decodes one access unit and adds the squared error of its Y, U and V
    // against the I420 `planes` to *squared. False when no picture came.
    bool Add(const std::vector<uint8_t>& unit, const std::vector<uint8_t>& planes,
             double* squared) {
        std::vector<uint8_t> padded(unit);
        padded.resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        m_packet->data = padded.data();
        m_packet->size = static_cast<int>(unit.size());
        if (avcodec_send_packet(m_ctx, m_packet) < 0 || avcodec_receive_frame(m_ctx, m_frame) < 0) {
            return false;
        }
        const int widths[3] = {kW, kW / 2, kW / 2}, heights[3] = {kH, kH / 2, kH / 2};
        const size_t at[3] = {0, kLuma, kLuma + kLuma / 4};
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < heights[p]; ++y) {
                const uint8_t* in = planes.data() + at[p] + size_t(y) * size_t(widths[p]);
                const uint8_t* out = m_frame->data[p] + ptrdiff_t{y} * m_frame->linesize[p];
                for (int x = 0; x < widths[p]; ++x) {
                    const double d = int{in[x]} - int{out[x]};
                    *squared += d * d;
                }
            }
        }
        av_frame_unref(m_frame);
        return true;
    }

private:
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = av_frame_alloc();
    AVPacket* m_packet = av_packet_alloc();
};

struct MeasureEntries {
    VemrinMeasurePsnrFn measure;
    VemrinMeasuredPsnrFn measured;
};

MeasureEntries Measure(const Vemrin& vemrin) {
    return {
        vemrin.lib ? vemrin.lib->Entry<VemrinMeasurePsnrFn>(kVemrinMeasurePsnrEntry) : nullptr,
        vemrin.lib ? vemrin.lib->Entry<VemrinMeasuredPsnrFn>(kVemrinMeasuredPsnrEntry) : nullptr};
}

// A stream of pictures as the channel gives them: a kept picture updated in
// a rectangle per picture, the rectangle's cells marked.
class Sequence {
public:
    // Text strokes (or noise) in a rectangle of up to `side` x `side` a
    // picture; the first and every `wholeEvery`-th picture change everywhere.
    Sequence(bool noisy, int side, int wholeEvery)
        : m_noisy(noisy),
          m_side(side),
          m_wholeEvery(wholeEvery),
          m_planes(kLuma * 3 / 2 + Cells()) {}

    static size_t Cells() { return size_t{kCellsPerRow} * ((kH + 15) / 16); }
    std::vector<uint8_t> Planes() const { return {m_planes.begin(), m_planes.end() - Cells()}; }
    const uint8_t* Data() const { return m_planes.data(); }
    const uint8_t* CellMap() const { return m_planes.data() + kLuma * 3 / 2; }

    // Picture `i`, on a desktop that moves beneath (only the rectangle is
    // converted into the kept picture).
    void Next(int i) {
        std::vector<uint8_t> px = MakeTestPicture(kW, kH, i / 5);
        m_seed = m_seed * 1103515245u + 12345u;
        int x1 = static_cast<int>((m_seed >> 8) % kW) & ~1;
        int y1 = static_cast<int>((m_seed >> 16) % kH) & ~1;
        int x2 = std::min(kW - 1, x1 + 4 + static_cast<int>(m_seed % m_side)) | 1;
        int y2 = std::min(kH - 1, y1 + 4 + static_cast<int>((m_seed >> 4) % m_side)) | 1;
        if (i == 0 || (m_wholeEvery > 0 && i % m_wholeEvery == 0)) {
            x1 = y1 = 0;
            x2 = kW - 1;
            y2 = kH - 1;
        }
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                uint8_t* p = &px[(size_t(y) * kW + size_t(x)) * 4];
                m_seed = m_seed * 1103515245u + 12345u;
                if (m_noisy) {
                    p[(m_seed >> 30) % 3] = static_cast<uint8_t>(m_seed >> 20);
                } else if ((x / 2 + y * 3 + i) % 7 < 2) {
                    std::memset(p, 0x20, 3);  // strokes of text
                }
            }
        }
        uint8_t* y0 = m_planes.data();
        const size_t chroma = size_t(y1 / 2) * (kW / 2) + size_t(x1 / 2);
        bgra_to_i420::ConvertStrided(&px[(size_t(y1) * kW + size_t(x1)) * 4], size_t{kW} * 4,
                                     x2 - x1 + 1, y2 - y1 + 1, y0 + size_t(y1) * kW + size_t(x1),
                                     kW, y0 + kLuma + chroma, kW / 2, y0 + kLuma * 5 / 4 + chroma,
                                     kW / 2);
        uint8_t* cells = m_planes.data() + kLuma * 3 / 2;
        std::memset(cells, 0, Cells());
        for (int cy = y1 / 16; cy <= y2 / 16; ++cy) {
            for (int cx = x1 / 16; cx <= x2 / 16; ++cx) {
                cells[cy * kCellsPerRow + cx] = 1;
            }
        }
    }

private:
    bool m_noisy;
    int m_side;
    int m_wholeEvery;
    uint32_t m_seed = 5;
    std::vector<uint8_t> m_planes;  // Y, U, V, then the cells
};

}  // namespace

TEST(VemrinPsnrTest, TheMeasuredPsnrIsTheDecodedStreamsAgainstThePictures) {
    Vemrin vemrin;
    const MeasureEntries m = Measure(vemrin);
    ASSERT_TRUE(vemrin.init && vemrin.encodeCells && vemrin.reconfig && vemrin.close && m.measure &&
                m.measured);
    struct Case {
        const char* name;
        int quality;
        bool noisy;      // noise instead of text strokes
        int side;        // of the changed rectangles at most
        int wholeEvery;  // pictures changing everywhere
    };
    const Case cases[] = {
        {"glyphs: a few cells a picture", 85, false, 20, 0},
        {"text all over now and then, under the cap", 85, false, 120, 9},
        {"noise under the cap", 100, true, 120, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.measure(1);
        void* handle = nullptr;
        ASSERT_EQ(vemrin.init(&handle, kW, kH, c.quality), 0);
        m.measured(nullptr, nullptr);  // from here on
        Decoder decoder;
        ASSERT_TRUE(decoder.Valid());
        Sequence sequence(c.noisy, c.side, c.wholeEvery);
        std::vector<uint8_t> out(kLuma * 4);
        double squared = 0;
        constexpr int kPictures = 120;
        for (int i = 0; i < kPictures; ++i) {
            sequence.Next(i);
            if (i == 40 || i == 80) {
                ASSERT_EQ(vemrin.reconfig(handle, c.quality - 30), 0);
            }
            int type = i % 50 == 25 ? kVemrinKeyFrame : kVemrinAnyFrame;
            unsigned long length = out.size();
            // Now and then a picture without hints.
            const uint8_t* cells = i % 11 == 5 ? nullptr : sequence.CellMap();
            ASSERT_EQ(
                vemrin.encodeCells(handle, sequence.Data(), cells, out.data(), &length, &type), 0);
            ASSERT_TRUE(decoder.Add({out.begin(), out.begin() + static_cast<ptrdiff_t>(length)},
                                    sequence.Planes(), &squared))
                << "picture " << i;
        }
        double psnr = 0;
        long long pictures = 0;
        m.measured(&psnr, &pictures);
        vemrin.close(handle);
        m.measure(0);
        EXPECT_EQ(pictures, kPictures);
        const double decoded = 10.0 * std::log10(255.0 * 255.0 * kPictures * kLuma * 1.5 / squared);
        // x264 measures each row as it codes it: a row it codes again to
        // keep under the cap counts as first coded (a thousandth of a dB
        // here).
        EXPECT_NEAR(psnr, decoded, 0.005);
    }
}

TEST(VemrinPsnrTest, MeasuringDoesNotChangeTheStream) {
    Vemrin vemrin;
    const MeasureEntries m = Measure(vemrin);
    ASSERT_TRUE(vemrin.init && vemrin.encodeCells && vemrin.close && m.measure && m.measured);
    void* plain = nullptr;
    void* measuring = nullptr;
    m.measure(0);
    ASSERT_EQ(vemrin.init(&plain, kW, kH, 85), 0);
    m.measure(1);
    ASSERT_EQ(vemrin.init(&measuring, kW, kH, 85), 0);
    m.measure(0);
    Sequence sequence(false, 40, 0);
    std::vector<uint8_t> expected(kLuma * 4), got(kLuma * 4);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(testing::Message() << "picture " << i);
        sequence.Next(i);
        int expectedType = kVemrinAnyFrame, gotType = kVemrinAnyFrame;
        unsigned long expectedLength = expected.size(), gotLength = got.size();
        ASSERT_EQ(vemrin.encodeCells(plain, sequence.Data(), sequence.CellMap(), expected.data(),
                                     &expectedLength, &expectedType),
                  0);
        ASSERT_EQ(vemrin.encodeCells(measuring, sequence.Data(), sequence.CellMap(), got.data(),
                                     &gotLength, &gotType),
                  0);
        ASSERT_EQ(gotLength, expectedLength);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<ptrdiff_t>(gotLength),
                               expected.begin()));
    }
    m.measured(nullptr, nullptr);
    vemrin.close(plain);
    vemrin.close(measuring);
}

}  // namespace vemrin_psnr_test
