// DecodeJpegWithin: JPEG pictures decoded scaled down by libjpeg-turbo itself
// (scale_num / 8), then fitted to the box by averaging.
#include <cstddef>
#include <cstdio>
// After those two: jpeglib.h uses size_t and FILE without including them.
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>

#include "platform/draw/decode_reason.h"
#include "platform/draw/image_limits.h"
#include "platform/draw/jpeg_decoder.h"

namespace platform {

static_assert(std::endian::native == std::endian::little,
              "BGRA bytes are read as native ARGB words");

namespace {

// libjpeg reports errors through a jump back to the decoding function;
// warnings (damaged or truncated data) are errors here as well.
struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg sees only this part
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        OnJpegError(cinfo);
    }
}

// The size of a `width` x `height` picture fitted into the box: the aspect
// kept, never enlarged, at least one pixel each way.
void FitIntoBox(int64_t width, int64_t height, int64_t boxWidth, int64_t boxHeight, int* fitWidth,
                int* fitHeight) {
    if (width <= boxWidth && height <= boxHeight) {
        *fitWidth = static_cast<int>(width);
        *fitHeight = static_cast<int>(height);
    } else if (width * boxHeight >= height * boxWidth) {
        *fitWidth = static_cast<int>(boxWidth);
        *fitHeight =
            static_cast<int>(std::max<int64_t>(1, (height * boxWidth + width / 2) / width));
    } else {
        *fitHeight = static_cast<int>(boxHeight);
        *fitWidth =
            static_cast<int>(std::max<int64_t>(1, (width * boxHeight + height / 2) / height));
    }
}

// The bytes libjpeg holds for a picture read in several scans: every
// coefficient block of every component, whatever the output scale.
uint64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&cinfo))) {
        return 0;
    }
    uint64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const uint64_t h = static_cast<uint64_t>(std::max(comp.h_samp_factor, 1));
        const uint64_t v = static_cast<uint64_t>(std::max(comp.v_samp_factor, 1));
        const uint64_t across = (comp.width_in_blocks + h - 1) / h * h;
        const uint64_t down = (comp.height_in_blocks + v - 1) / v * v;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

// Averages `from` down to `width` x `height` (each no larger than its side).
std::unique_ptr<Surface> Shrink(const Surface& from, int width, int height) {
    auto to = Surface::Create(width, height);
    if (!to) {
        return nullptr;
    }
    const int fromWidth = from.Width();
    const int fromHeight = from.Height();
    const auto* in = reinterpret_cast<const uint8_t*>(from.ConstPixels());
    auto* out = reinterpret_cast<uint8_t*>(to->MutablePixels());
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(int64_t{y} * fromHeight / height);
        const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * fromHeight / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(int64_t{x} * fromWidth / width);
            const int x1 = std::max(x0 + 1, static_cast<int>(int64_t{x + 1} * fromWidth / width));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* p = in + static_cast<size_t>(sy) * from.Stride() + x0 * 4;
                for (int sx = x0; sx < x1; ++sx, p += 4) {
                    for (int k = 0; k < 4; ++k) {
                        sum[k] += p[k];
                    }
                }
            }
            const uint64_t n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
            uint8_t* q = out + static_cast<size_t>(y) * to->Stride() + x * 4;
            for (int k = 0; k < 4; ++k) {
                q[k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
            }
        }
    }
    to->MarkDirty();
    return to;
}

// What one decode left behind: the picture, or why there is none.
struct Decoded {
    std::unique_ptr<Surface> pixels;
    std::string refusal;  // a size or memory refusal, not damage
    int width = 0;        // of the file's picture
    int height = 0;
};

// Decodes `bytes` at the smallest of libjpeg's scales (n/8) that still
// covers `fitWidth` x `fitHeight` of the fitted picture. False with
// `damage` set when libjpeg failed.
bool DecodeScaled(std::span<const uint8_t> bytes, int boxWidth, int boxHeight, Decoded* decoded,
                  char (&damage)[JMSG_LENGTH_MAX], int* fitWidth, int* fitHeight) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.emit_message = OnJpegMessage;
    // Only what exists before the jump point lives across a jump back.
    if (setjmp(errors.jump) != 0) {
        std::copy(std::begin(errors.message), std::end(errors.message), damage);
        jpeg_destroy_decompress(&cinfo);
        decoded->pixels.reset();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    decoded->width = static_cast<int>(cinfo.image_width);
    decoded->height = static_cast<int>(cinfo.image_height);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        decoded->refusal = "a CMYK JPEG is no thumbnail";
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    FitIntoBox(cinfo.image_width, cinfo.image_height, boxWidth, boxHeight, fitWidth, fitHeight);
    cinfo.scale_denom = 8;
    for (cinfo.scale_num = 1; cinfo.scale_num < 8; ++cinfo.scale_num) {
        jpeg_calc_output_dimensions(&cinfo);
        if (static_cast<int>(cinfo.output_width) >= *fitWidth &&
            static_cast<int>(cinfo.output_height) >= *fitHeight) {
            break;
        }
    }
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&cinfo);
    const uint64_t needed =
        CoefficientBytes(cinfo) + uint64_t{cinfo.output_width} * cinfo.output_height * 4;
    if (needed > kMaxScaledDecodeBytes) {
        decoded->refusal = "needs " + std::to_string(needed >> 20) + " MB to decode (more than " +
                           std::to_string(kMaxScaledDecodeBytes >> 20) + " MB)";
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // The estimate's bound, kept by libjpeg itself as well.
    cinfo.mem->max_memory_to_use = static_cast<long>(kMaxScaledDecodeBytes);
    jpeg_start_decompress(&cinfo);
    decoded->pixels = Surface::Create(static_cast<int>(cinfo.output_width),
                                      static_cast<int>(cinfo.output_height));
    if (!decoded->pixels) {
        decoded->refusal = "out of memory for the JPEG pixels";
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    auto* pixels = reinterpret_cast<uint8_t*>(decoded->pixels->MutablePixels());
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(cinfo.output_scanline) *
                                    static_cast<size_t>(decoded->pixels->Stride());
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    decoded->pixels->MarkDirty();
    return true;
}

}  // namespace

std::unique_ptr<Image> DecodeJpegWithin(std::span<const uint8_t> bytes, int maxWidth, int maxHeight,
                                        std::string* reason) {
    if (bytes.size() > kMaxImageFileBytes) {
        return Reject(reason, "JPEG file too large");
    }
    if (maxWidth <= 0 || maxHeight <= 0) {
        return Reject(reason, "no size to fit the JPEG into");
    }
    Decoded decoded;
    char damage[JMSG_LENGTH_MAX] = {};
    int fitWidth = 0;
    int fitHeight = 0;
    if (!DecodeScaled(bytes, maxWidth, maxHeight, &decoded, damage, &fitWidth, &fitHeight)) {
        return Reject(reason, std::string("damaged JPEG: ") + damage);
    }
    if (!decoded.refusal.empty()) {
        return Reject(reason, "JPEG of " + std::to_string(decoded.width) + " x " +
                                  std::to_string(decoded.height) + " pixels: " + decoded.refusal);
    }
    std::unique_ptr<Surface> pixels = std::move(decoded.pixels);
    if (pixels->Width() != fitWidth || pixels->Height() != fitHeight) {
        pixels = Shrink(*pixels, fitWidth, fitHeight);
        if (!pixels) {
            return Reject(reason, "out of memory for the JPEG pixels");
        }
    }
    return std::make_unique<Image>(std::move(pixels), ImageFormat::kJpeg);
}

}  // namespace platform
