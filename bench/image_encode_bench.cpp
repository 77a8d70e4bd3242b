// The image channel's encode path, one 1920 x 1080 frame at a time: the copy
// out of the captured frame (IBMask), the H.264 path's conversion to 4:2:0
// (the channel's: libyuv's luma rows and its own AVX2 chroma, against the
// hand-written SSE2 one it replaced, "Ours"), each coding, and the message
// framing.
// Run: <build>/bin/image_encode_bench [--benchmark_filter=BgraToI420]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bgra_to_i420_sse2.h"
#include "platform/dynload.h"
#include "vrxclientsdk/VRXClient/capture/FrameBufferBase.h"
#include "vrxclientsdk/VRXClient/imagechannel/ImageBlockMessage.h"
#include "vrxclientsdk/VRXClient/imagechannel/LzoCompressor.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/BgraToI420.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/PexloApi.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/VemrinApi.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// A desktop-like frame: gradient, a window with text strokes, a noisy patch.
std::vector<uint8_t> Frame(int phase) {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    uint32_t seed = 99;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &px[(size_t(y) * kW + x) * 4];
            int b = x * 255 / kW, g = y * 255 / kH, r = 90;
            if ((x + phase * 16) % kW > 200 && (x + phase * 16) % kW < 700 && y > 100 && y < 500) {
                b = g = r = (y % 14 < 2 && x % 6 < 4) ? 30 : 235;
            }
            if (x > 900 && y > 450) {
                seed = seed * 1103515245u + 12345u;
                const int n = int((seed >> 16) & 31) - 16;
                b = 120 + n, g = 110 + n, r = 70 + n;
            }
            p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = 0;
        }
    }
    return px;
}

IMAGE_BLOCK WholeFrame(std::vector<uint8_t>& frame, uint32_t format) {
    IMAGE_BLOCK b;
    b.pBits = frame.data();
    b.stride = kW * 4;
    b.frameRows = kH;
    b.sourceFormat = COLOR_FORMAT_BGRX;
    b.colorFormat = format;
    b.x2 = kW - 1;
    b.y2 = kH - 1;
    return b;
}

void BM_IBMaskCopy(benchmark::State& state) {
    std::vector<uint8_t> frame = Frame(0);
    std::vector<uint8_t> out(frame.size());
    IMAGE_BLOCK b = WholeFrame(frame, static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(IBMask(out.data(), &b));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_IBMaskCopy)->Arg(COLOR_FORMAT_JPEG)->Arg(COLOR_FORMAT_BGRA)->Arg(COLOR_FORMAT_RGB565);

// A conversion of `width` x `height` pixels rows `srcStride` apart into
// planes of the given strides, as both bgra_to_i420 namespaces have it.
using ConvertFn = void (*)(const uint8_t*, size_t, int, int, uint8_t*, int, uint8_t*, int, uint8_t*,
                           int);

// The kept 4:2:0 picture of the H.264 path, planes packed.
struct KeptPicture {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kW) * kH * 3 / 2);
    uint8_t* Y() { return bytes.data(); }
    uint8_t* U() { return bytes.data() + size_t(kW) * kH; }
    uint8_t* V() { return U() + size_t(kW) * kH / 4; }
};

// Motion: every frame converted whole.
void ConvertFull(benchmark::State& state, ConvertFn convert) {
    std::vector<uint8_t> frame = Frame(0);
    KeptPicture kept;
    for (auto _ : state) {
        convert(frame.data(), size_t(kW) * 4, kW, kH, kept.Y(), kW, kept.U(), kW / 2, kept.V(),
                kW / 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

// Typing, as the typing scene draws it: three lines get a glyph (8 x 14
// pixels, at odd coordinates) a frame, each its own changed rectangle,
// widened to whole 2 x 2 squares and converted into the kept picture; every
// 40th frame each line is also cleared (320 x 14).
void ConvertChanged(benchmark::State& state, ConvertFn convert) {
    std::vector<uint8_t> frame = Frame(0);
    KeptPicture kept;
    convert(frame.data(), size_t(kW) * 4, kW, kH, kept.Y(), kW, kept.U(), kW / 2, kept.V(), kW / 2);
    const int lineX[] = {kW / 8 + 1, kW / 2 + 1, kW / 4 + 1};
    const int lineY[] = {kH / 5 + 1, kH / 3 + 1, kH * 3 / 4 + 1};
    const auto convertRect = [&](int x1, int y1, int x2, int y2) {
        x1 &= ~1, y1 &= ~1, x2 |= 1, y2 |= 1;
        const size_t luma = size_t(y1) * kW + size_t(x1);
        const size_t chroma = size_t(y1 / 2) * (kW / 2) + size_t(x1 / 2);
        convert(frame.data() + luma * 4, size_t(kW) * 4, x2 - x1 + 1, y2 - y1 + 1, kept.Y() + luma,
                kW, kept.U() + chroma, kW / 2, kept.V() + chroma, kW / 2);
    };
    int glyph = 0;
    for (auto _ : state) {
        for (int line = 0; line < 3; ++line) {
            if (glyph == 0) {
                convertRect(lineX[line], lineY[line], lineX[line] + 319, lineY[line] + 13);
            }
            const int x = lineX[line] + glyph * 8;
            convertRect(x, lineY[line], x + 7, lineY[line] + 13);
        }
        glyph = (glyph + 1) % 40;
        benchmark::ClobberMemory();
    }
}

void BM_BgraToI420_Ours_Full(benchmark::State& state) {
    ConvertFull(state, bgra_to_i420_sse2::ConvertStrided);
}
BENCHMARK(BM_BgraToI420_Ours_Full);

void BM_BgraToI420_Libyuv_Full(benchmark::State& state) {
    ConvertFull(state, bgra_to_i420::ConvertStrided);
}
BENCHMARK(BM_BgraToI420_Libyuv_Full);

void BM_BgraToI420_Ours_Changed(benchmark::State& state) {
    ConvertChanged(state, bgra_to_i420_sse2::ConvertStrided);
}
BENCHMARK(BM_BgraToI420_Ours_Changed);

void BM_BgraToI420_Libyuv_Changed(benchmark::State& state) {
    ConvertChanged(state, bgra_to_i420::ConvertStrided);
}
BENCHMARK(BM_BgraToI420_Libyuv_Changed);

void BM_LzoFrame(benchmark::State& state) {
    std::vector<uint8_t> frame = Frame(0);
    auto lzo = LzoCompressor::Create();
    ImageBlockMessage message;
    message.Reserve(LzoCompressor::Bound(frame.size()));
    long n = 0;
    for (auto _ : state) {
        n = lzo->Compress(frame.data(), frame.size(), message.EncodedArea(),
                          message.EncodedCapacity());
        message.Finish(ImageBlockFields{}, static_cast<uint32_t>(n));
    }
    state.counters["ratio"] = double(frame.size()) / double(n);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_LzoFrame);

void BM_JpegFrame(benchmark::State& state) {
    auto module = platform::DynamicLibrary::Load(kPexloModuleName);
    if (!module) {
        state.SkipWithError("Pexlo not found");
        return;
    }
    auto init = module->Entry<PexloInitFn>(kPexloInitEntry);
    auto encode = module->Entry<PexloEncodeFn>(kPexloEncodeEntry);
    auto close = module->Entry<PexloCloseFn>(kPexloCloseEntry);
    void* handle = init();
    std::vector<uint8_t> frame = Frame(0);
    std::vector<uint8_t> out(frame.size());
    unsigned long length = 0;
    for (auto _ : state) {
        length = out.size();
        encode(handle, out.data(), &length, frame.data(), kW, kH, kPexloPixelBits,
               static_cast<int>(state.range(0)), kPexloSubsample420);
    }
    state.counters["bytes"] = double(length);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
    close(handle);
}
BENCHMARK(BM_JpegFrame)->Arg(85)->Arg(100);

void BM_H264Frame(benchmark::State& state) {
    auto module = platform::DynamicLibrary::Load(kVemrinModuleName);
    if (!module) {
        state.SkipWithError("Vemrin not found");
        return;
    }
    auto init = module->Entry<H264EncodeInitFn>(kH264EncodeInitEntry);
    auto encode = module->Entry<H264EncodeExFn>(kH264EncodeExEntry);
    auto close = module->Entry<H264EncodeCloseFn>(kH264EncodeCloseEntry);
    void* handle = nullptr;
    init(&handle, kW, kH, 85);
    std::vector<std::vector<uint8_t>> frames = {Frame(0), Frame(1)};
    std::vector<uint8_t> out(frames[0].size());
    size_t i = 0;
    unsigned long length = 0;
    for (auto _ : state) {
        length = out.size();
        int type = kVemrinAnyFrame;
        encode(handle, frames[i++ % 2].data(), out.data(), &length, &type);
    }
    state.counters["bytes"] = double(length);
    close(handle);
}
BENCHMARK(BM_H264Frame);

}  // namespace
