#include "vrxclientsdk/VRXClient/imagechannel/H264Encoder.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "vrxclientsdk/VRPClient/ErrorCodes.h"
#include "vrxclientsdk/VRPClient/Logger.h"
#include "vrxclientsdk/VRXClient/imagechannel/EncoderModuleSource.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/BgraToI420.h"

namespace {

// The quality of a refresh picture: it goes out once, as a key frame. The
// encoder's first picture, though it is a refresh, goes at the channel's
// quality: at 1920 x 1080 half the bytes of quality 100, coded and decoded
// in less time, so that the receiver shows the screen soon after the start;
// the start's next refreshes bring it to quality 100 a few pictures later.
constexpr int kRefreshQuality = 100;

size_t PlaneBytes(int w, int h) {
    return size_t(w) * static_cast<size_t>(h) * 3 / 2;
}

}  // namespace

size_t H264Encoder::CellBytes(int width, int height) {
    return size_t((width + kVemrinCellSize - 1) / kVemrinCellSize) *
           static_cast<size_t>((height + kVemrinCellSize - 1) / kVemrinCellSize);
}

size_t H264Encoder::PreparedBytes(const IMAGE_BLOCK& b) const {
    const int64_t w = int64_t{b.x2} - b.x1 + 1, h = int64_t{b.y2} - b.y1 + 1;
    const bool bgr32 = b.sourceFormat == COLOR_FORMAT_BGRX || b.sourceFormat == COLOR_FORMAT_BGRA ||
                       b.sourceFormat == COLOR_FORMAT_JPEG;
    // The conversion reads whole packed rows: the picture spans the frame's width.
    if (!m_encodeI420 || !b.pBits || !bgr32 || b.x1 != 0 || b.y1 < 0 || w <= 0 || h <= 0 ||
        w % 2 != 0 || h % 2 != 0 || b.stride != w * 4 || b.y2 >= int64_t{b.frameRows}) {
        return 0;
    }
    return PlaneBytes(static_cast<int>(w), static_cast<int>(h)) +
           CellBytes(static_cast<int>(w), static_cast<int>(h));
}

void H264Encoder::Prepare(const IMAGE_BLOCK& b, uint8_t* out) const {
    const int w = b.x2 - b.x1 + 1, h = b.y2 - b.y1 + 1;
    const size_t luma = size_t(w) * static_cast<size_t>(h);
    bgra_to_i420::Convert(b.pBits + size_t{b.stride} * static_cast<uint32_t>(b.y1), w, h, out, w,
                          out + luma, w / 2, out + luma + luma / 4, w / 2);
    // A picture converted whole may differ anywhere from the encoder's last one.
    std::memset(out + PlaneBytes(w, h), 1, CellBytes(w, h));
}

bool H264Encoder::PrepareChanged(const IMAGE_BLOCK& b, int x1, int y1, int x2, int y2,
                                 uint8_t* out) const {
    const int w = b.x2 - b.x1 + 1, h = b.y2 - b.y1 + 1;
    // Whole 2 x 2 squares, inside the picture (its size is even).
    x1 = std::max(0, x1) & ~1;
    y1 = std::max(0, y1) & ~1;
    x2 = std::min(w - 1, x2 | 1);
    y2 = std::min(h - 1, y2 | 1);
    if (x2 < x1 || y2 < y1) {
        return true;  // nothing of the picture changed
    }
    const size_t luma = size_t(w) * static_cast<size_t>(h);
    const size_t chromaAt =
        size_t(y1 / 2) * static_cast<size_t>(w / 2) + static_cast<size_t>(x1 / 2);
    const uint8_t* src = b.pBits + size_t{b.stride} * static_cast<uint32_t>(b.y1 + y1) +
                         size_t{4} * static_cast<uint32_t>(b.x1 + x1);
    bgra_to_i420::ConvertStrided(
        src, b.stride, x2 - x1 + 1, y2 - y1 + 1,
        out + size_t(y1) * static_cast<size_t>(w) + static_cast<size_t>(x1), w,
        out + luma + chromaAt, w / 2, out + luma + luma / 4 + chromaAt, w / 2);
    uint8_t* cells = out + PlaneBytes(w, h);
    const int cellsPerRow = (w + kVemrinCellSize - 1) / kVemrinCellSize;
    for (int cy = y1 / kVemrinCellSize; cy <= y2 / kVemrinCellSize; ++cy) {
        uint8_t* row = cells + size_t(cy) * static_cast<size_t>(cellsPerRow);
        std::memset(row + x1 / kVemrinCellSize, 1,
                    static_cast<size_t>(x2 / kVemrinCellSize - x1 / kVemrinCellSize + 1));
    }
    return true;
}

int H264Encoder::Load(Logger* logger, std::string* argument) {
    platform::DynamicLibrary* module = m_modules.H264();
    if (!module) {
        module = m_modules.LoadH264Again();
    }
    *argument = kVemrinModuleName;
    if (!module) {
        return qkerr::kOpenH264Encoder;
    }
    m_init = module->Entry<H264EncodeInitFn>(kH264EncodeInitEntry);
    m_encode = module->Entry<H264EncodeExFn>(kH264EncodeExEntry);
    m_reconfig = module->Entry<H264EncodeReconfigQualityFn>(kH264EncodeReconfigQualityEntry);
    m_close = module->Entry<H264EncodeCloseFn>(kH264EncodeCloseEntry);
    m_encodeI420 = module->Entry<VemrinEncodeI420Fn>(kVemrinEncodeI420Entry);
    m_encodeCells = module->Entry<VemrinEncodeI420CellsFn>(kVemrinEncodeI420CellsEntry);
    if (!m_init || !m_encode || !m_close) {
        return qkerr::kOpenH264Encoder;
    }
    if (!m_reconfig) {
        QK_LOG(logger, LOG_NOTICE,
               "Vemrin.dll is old version which doesn't support Reconfig_Quality");
    }
    argument->clear();
    return 0;
}

int H264Encoder::Open(int width, int height, int quality, std::string* argument) {
    void* opened = nullptr;
    const int rc =
        m_init(&opened, static_cast<uint16_t>(width), static_cast<uint16_t>(height), quality);
    ModuleHandle<H264EncodeCloseFn> handle(opened, ModuleHandleCloser<H264EncodeCloseFn>{m_close});
    if (rc != 0 || !handle) {
        *argument = kH264EncodeInitEntry;
        return qkerr::kOpenH264Encoder;
    }
    m_handle = std::move(handle);
    m_quality = quality;
    m_firstPictureCoded = false;
    m_lastKeyFrameMs = platform::NowMs();
    return 0;
}

long H264Encoder::Encode(const Input& in, uint8_t* out, size_t capacity, int* codecError) {
    const IMAGE_BLOCK& block = *in.block;
    if (m_reconfig && in.quality != m_quality && !block.refresh) {
        if (m_reconfig(m_handle.get(), in.quality) == 0) {
            m_quality = in.quality;
        }
    }
    const uint64_t now = platform::NowMs();
    const int interval = in.keyFrameIntervalSeconds;
    int frameType = kVemrinAnyFrame;
    if (block.refresh || in.keyFrame ||
        (interval >= 1 && now - m_lastKeyFrameMs > static_cast<uint64_t>(interval) * 1000)) {
        frameType = kVemrinKeyFrame;
    }
    const bool boost =
        block.refresh && m_reconfig && m_quality != kRefreshQuality && m_firstPictureCoded;
    if (boost) {
        m_reconfig(m_handle.get(), kRefreshQuality);
    }
    unsigned long length = capacity;
    int rc = 0;
    if (in.prepared && m_encodeCells) {
        // The cells after the planes tell the encoder where the picture may
        // differ from the last one it was given; from here on, nothing does.
        uint8_t* cells = block.pBits + PlaneBytes(in.width, in.height);
        rc = m_encodeCells(m_handle.get(), block.pBits, cells, out, &length, &frameType);
        if (rc == 0) {
            std::memset(cells, 0, CellBytes(in.width, in.height));
        }
    } else if (in.prepared && m_encodeI420) {
        rc = m_encodeI420(m_handle.get(), block.pBits, out, &length, &frameType);
    } else {
        rc = m_encode(m_handle.get(), block.pBits, out, &length, &frameType);
    }
    if (boost) {
        m_reconfig(m_handle.get(), m_quality);
    }
    if (rc != 0) {
        *codecError = rc;
        return -1;
    }
    m_firstPictureCoded = true;
    if (frameType == kVemrinKeyFrame) {
        m_lastKeyFrameMs = now;
    }
    if (length == 0) {
        *codecError = 0;  // the encoder produced nothing for this picture
        return -1;
    }
    return static_cast<long>(length);
}
