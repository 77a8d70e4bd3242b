#include "bench/typing_floor.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/thread_cpu.h"
#include "vrxclientsdk/VRXClient/EncoderModules.h"
#include "vrxclientsdk/VRXClient/imagechannel/H264Encoder.h"
#include "vrxclientsdk/VRXClient/imagechannel/ModuleHandle.h"

namespace bench {

namespace {

constexpr int kQuality = 85;          // the channel's default quality
constexpr int kRefreshQuality = 100;  // a refresh picture's
// The scene's glyphs and text lines.
constexpr int kGlyphW = 8, kGlyphH = 14, kLineGlyphs = 40;
constexpr uint32_t kPaper = 0xF4F4F4, kInk = 0x202020;

// The typing scene drawn into a copy of the screen, and the kept 4:2:0
// picture with its cells that the channel's conversion keeps from it.
class TypingReplay {
public:
    TypingReplay(const H264Encoder& encoder, std::vector<uint8_t> screen, int width, int height)
        : m_encoder(encoder),
          m_screen(std::move(screen)),
          m_width(width),
          m_height(height),
          m_lines{{width / 8, height / 5, 0},
                  {width / 2, height / 3, 0},
                  {width / 4, height * 3 / 4, 0}} {
        m_frame.pBits = m_screen.data();
        m_frame.x2 = width - 1;
        m_frame.y2 = height - 1;
        m_frame.width = static_cast<uint32_t>(width);
        m_frame.height = static_cast<uint32_t>(height);
        m_frame.stride = static_cast<uint32_t>(width) * 4;
        m_frame.frameRows = static_cast<uint32_t>(height);
        m_frame.colorFormat = m_frame.sourceFormat = COLOR_FORMAT_BGRA;
        m_picture.resize(encoder.PreparedBytes(m_frame));
        if (!m_picture.empty()) {
            encoder.Prepare(m_frame, m_picture.data());
        }
    }

    bool Valid() const { return !m_picture.empty(); }
    const uint8_t* Planes() const { return m_picture.data(); }
    const uint8_t* Cells() const { return m_picture.data() + CellsAt(); }
    void ClearCells() {
        std::memset(m_picture.data() + CellsAt(), 0, m_picture.size() - CellsAt());
    }

    // One glyph more on each line (a full line is cleared first).
    void Type(uint32_t* seed) {
        for (Line& l : m_lines) {
            if (l.length == kLineGlyphs) {
                Fill(l.x, l.y, kLineGlyphs * kGlyphW, kGlyphH, kPaper);
                Changed(l.x, l.y, kLineGlyphs * kGlyphW, kGlyphH);
                l.length = 0;
            }
            const int x = l.x + l.length * kGlyphW;
            uint32_t s = (*seed += 7919);
            for (int i = 0; i < 3; ++i) {
                s = s * 1103515245u + 12345u;
                const int sx = static_cast<int>((s >> 8) % 6);
                const int sy = static_cast<int>((s >> 16) % 12);
                const bool vertical = (s >> 24) & 1;
                Fill(x + sx, l.y + sy, vertical ? 2 : 6 - sx + 1, vertical ? 12 - sy + 1 : 2, kInk);
            }
            Changed(x, l.y, kGlyphW, kGlyphH);
            ++l.length;
        }
    }

private:
    struct Line {
        int x, y, length;
    };

    size_t CellsAt() const { return m_picture.size() - H264Encoder::CellBytes(m_width, m_height); }

    void Fill(int x1, int y1, int w, int h, uint32_t bgr) {
        for (int y = std::max(0, y1); y < std::min(m_height, y1 + h); ++y) {
            for (int x = std::max(0, x1); x < std::min(m_width, x1 + w); ++x) {
                std::memcpy(
                    &m_screen[(size_t(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) *
                              4],
                    &bgr, 4);
            }
        }
    }

    void Changed(int x, int y, int w, int h) {
        m_encoder.PrepareChanged(m_frame, x, y, x + w - 1, y + h - 1, m_picture.data());
    }

    const H264Encoder& m_encoder;
    std::vector<uint8_t> m_screen;
    int m_width, m_height;
    IMAGE_BLOCK m_frame;
    std::vector<uint8_t> m_picture;  // Y, U, V, then the cells
    Line m_lines[3];
};

}  // namespace

std::optional<TypingFloor> TypingFloorMs(std::vector<uint8_t> screen, int width, int height,
                                         int pictures, double periodMs, int keyFrameEvery) {
    EncoderModules modules;
    H264Encoder converter(modules);
    std::string argument;
    platform::DynamicLibrary* vemrin = modules.H264();
    if (!vemrin || converter.Load(nullptr, &argument) != 0 || pictures <= 0 ||
        screen.size() < size_t(width) * static_cast<size_t>(height) * 4) {
        return std::nullopt;
    }
    auto init = vemrin->Entry<H264EncodeInitFn>(kH264EncodeInitEntry);
    auto encodeCells = vemrin->Entry<VemrinEncodeI420CellsFn>(kVemrinEncodeI420CellsEntry);
    auto reconfig = vemrin->Entry<H264EncodeReconfigQualityFn>(kH264EncodeReconfigQualityEntry);
    auto close = vemrin->Entry<H264EncodeCloseFn>(kH264EncodeCloseEntry);
    TypingReplay replay(converter, std::move(screen), width, height);
    void* handle = nullptr;
    if (!init || !encodeCells || !reconfig || !close || !replay.Valid() ||
        init(&handle, static_cast<uint16_t>(width), static_cast<uint16_t>(height), kQuality) != 0) {
        return std::nullopt;
    }
    ModuleHandle<H264EncodeCloseFn> owned(handle, ModuleHandleCloser<H264EncodeCloseFn>{close});
    std::vector<unsigned char> out(size_t(width) * static_cast<size_t>(height) * 4);
    auto encode = [&](int frameType) {
        unsigned long length = out.size();
        const int rc =
            encodeCells(handle, replay.Planes(), replay.Cells(), out.data(), &length, &frameType);
        replay.ClearCells();
        return rc == 0;
    };
    // The start: a refresh at the top quality, then the channel's quality.
    bool ok = reconfig(handle, kRefreshQuality) == 0 && encode(kVemrinKeyFrame) &&
              reconfig(handle, kQuality) == 0;
    std::vector<double> typing;  // the CPU ms of each typing picture
    typing.reserve(static_cast<size_t>(pictures));
    double all = 0;  // and of all pictures, key frames too
    uint32_t seed = 1;
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    const long periodNs = static_cast<long>(periodMs * 1e6);
    for (int i = 1; ok && i <= pictures; ++i) {
        replay.Type(&seed);
        if (periodNs > 0) {
            due.tv_nsec += periodNs;
            due.tv_sec += due.tv_nsec / 1000000000L;
            due.tv_nsec %= 1000000000L;
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        }
        const bool key = keyFrameEvery > 0 && i % keyFrameEvery == 0;
        const double start = bench::ThreadCpuMs();
        ok = encode(key ? kVemrinKeyFrame : kVemrinAnyFrame);
        const double ms = bench::ThreadCpuMs() - start;
        all += ms;
        if (!key) {
            typing.push_back(ms);
        }
    }
    if (!ok || typing.empty()) {
        return std::nullopt;
    }
    std::nth_element(typing.begin(), typing.begin() + static_cast<ptrdiff_t>(typing.size() / 2),
                     typing.end());
    return TypingFloor{typing[typing.size() / 2], all / pictures};
}

}  // namespace bench
