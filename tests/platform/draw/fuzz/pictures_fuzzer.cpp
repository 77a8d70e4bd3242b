// Fuzz target: the picture decoders as the program calls them.
//
// The first byte of the input picks the caller (its value modulo 3); the rest
// is the file:
//   0  a conference thumbnail: a JPEG decoded and kept as a 24-bit BMP;
//   1  a picture file or skin image of any kind (PNG, BMP or JPEG);
//   2  the picture-file module: 6 bytes of frame geometry (frame width and
//      height, bits per pixel and 5-6-5, drawn size and place), then the
//      JPEG file, drawn into a frame of padded rows as the module's caller
//      allocates it.
//
// Besides "no crash": a picture beyond the image limits is always refused;
// a decoded picture written back in its own format (the thumbnail as its
// BMP) decodes to the same pixels; the module writes only the drawn
// rectangle of the frame and answers 0 or one of its codes.
//
// Pictures within the limits but above kLargestFuzzedPixels are left out:
// decoding one costs seconds under the sanitizers and finds nothing the small
// ones do not.
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/draw/bmp_codec.h"
#include "platform/draw/image_decoder.h"
#include "platform/draw/image_limits.h"
#include "platform/draw/jpeg_decoder.h"
#include "platform/draw/png_codec.h"
#include "platform/draw/surface.h"
#include "tests/support/FuzzSupport.h"
#include "vrxclientsdk/VRXClient/capture/quillet/QuilletApi.h"

extern "C" int GetJpegHeader(int* width, int* height, const char16_t* path);
extern "C" int LoadJpegFileZ(unsigned char* frame, const char16_t* path, int drawnWidth,
                             int drawnHeight, int x, int y, int frameWidth, int frameHeight,
                             int bitsPerPixel, int is565);

namespace {

constexpr int64_t kLargestFuzzedPixels = 1 << 20;

using fuzzsupport::Check;

using Bytes = std::span<const uint8_t>;
using platform::Image;
using platform::Surface;

bool SamePixels(const Surface& a, const Surface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        const auto* ra =
            reinterpret_cast<const uint8_t*>(a.ConstPixels()) + static_cast<size_t>(y) * a.Stride();
        const auto* rb =
            reinterpret_cast<const uint8_t*>(b.ConstPixels()) + static_cast<size_t>(y) * b.Stride();
        if (std::memcmp(ra, rb, static_cast<size_t>(a.Width()) * 4) != 0) {
            return false;
        }
    }
    return true;
}

// The picture size the file announces, when the harness can tell it.
bool AnnouncedSize(Bytes file, int64_t* width, int64_t* height) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() >= 24 && std::memcmp(file.data(), kPng, 8) == 0 &&
        std::memcmp(file.data() + 12, "IHDR", 4) == 0) {
        *width = platform::GetU32BE(file.data() + 16);
        *height = platform::GetU32BE(file.data() + 20);
        return true;
    }
    if (file.size() >= 2 && file[0] == 0xff && file[1] == 0xd8) {
        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, subsampling = 0, colourspace = 0;
        const bool known = tj && tjDecompressHeader3(tj, file.data(), file.size(), &w, &h,
                                                     &subsampling, &colourspace) == 0;
        tjDestroy(tj);
        *width = w;
        *height = h;
        return known;
    }
    return false;  // a BMP holds its pixels: its size is bounded by the file's
}

// Whether to decode `file`: a picture beyond the limits must be refused (and
// is cheap to refuse); a large one within them is left out.
bool WorthDecoding(Bytes file) {
    int64_t width = 0, height = 0;
    if (!AnnouncedSize(file, &width, &height) || width <= 0 || height <= 0) {
        return true;
    }
    if (!platform::ImageSizeAllowed(width, height)) {
        return true;  // the decoder must refuse it, below
    }
    return width * height <= kLargestFuzzedPixels;
}

void CheckWithinLimits(const std::unique_ptr<Image>& image) {
    if (image) {
        Check(platform::ImageSizeAllowed(image->Width(), image->Height()));
    }
}

// A decoded BMP or JPEG written as a bitmap decodes to the same pixels.
void BitmapRoundTrip(const Surface& pixels, platform::BmpLayout layout) {
    std::vector<uint8_t> bmp;
    platform::EncodeBmp(pixels, layout, &bmp);
    std::string reason;
    const auto back = platform::DecodeBmp(bmp, &reason);
    Check(back && SamePixels(back->Pixels(), pixels));
}

void Thumbnail(Bytes file) {
    // The box of a tile's picture.
    constexpr int kBoxWidth = 212;
    constexpr int kBoxHeight = 120;
    const auto image = platform::DecodeJpegWithin(file, kBoxWidth, kBoxHeight, nullptr);
    if (image) {
        Check(image->Width() <= kBoxWidth && image->Height() <= kBoxHeight);
        BitmapRoundTrip(image->Pixels(), platform::BmpLayout{});
    }
}

void PictureFile(Bytes file) {
    if (!WorthDecoding(file)) {
        return;
    }
    const auto image = platform::DecodeImage(file, nullptr);
    CheckWithinLimits(image);
    if (!image) {
        return;
    }
    if (image->Format() == platform::ImageFormat::kPng) {
        std::vector<uint8_t> png;
        std::string reason;
        Check(platform::EncodePng(image->Pixels(), &png, &reason));
        const auto back = platform::DecodePng(png, &reason);
        Check(back && SamePixels(back->Pixels(), image->Pixels()));
    } else {
        const platform::BmpLayout layout{file.size() % 2 ? 32 : 24, file.size() % 3 == 0};
        BitmapRoundTrip(image->Pixels(), layout);
    }
}

// The module reads files by name: one scratch file per process.
class ScratchFile {
public:
    ScratchFile() {
        char path[] = "/tmp/pemu-pictures-XXXXXX";
        m_fd = ::mkstemp(path);
        Check(m_fd >= 0);
        m_name = path;
        m_path.assign(m_name.begin(), m_name.end());  // ASCII
    }
    ~ScratchFile() {
        ::unlink(m_name.c_str());
        ::close(m_fd);
    }
    const char16_t* Write(Bytes bytes) {
        Check(::ftruncate(m_fd, 0) == 0);
        Check(::pwrite(m_fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
        return m_path.c_str();
    }

private:
    int m_fd = -1;
    std::string m_name;
    std::u16string m_path;
};

bool IsModuleResult(int result) {
    return result == 0 || result == kQuilletCannotRead || result == kQuilletNotJpeg ||
           result == kQuilletTooLarge || result == kQuilletBadArgument;
}

void PictureModule(Bytes input) {
    if (input.size() < 6) {
        return;
    }
    static ScratchFile scratch;
    const Bytes file = input.subspan(6);
    const char16_t* path = scratch.Write(file);
    int width = 0, height = 0;
    const int header = GetJpegHeader(&width, &height, path);
    Check(IsModuleResult(header));
    if (header == 0) {
        Check(width > 0 && height > 0 && width <= kQuilletMaxSide && height <= kQuilletMaxSide);
    }
    // Small frames: the module decodes at the smallest scale that covers
    // the drawn size, at most an eighth of the picture each way.
    const int frameWidth = 1 + input[0] % 80;
    const int frameHeight = 1 + input[1] % 60;
    const int bits = input[2] % 2 ? 32 : 16;
    const int is565 = input[2] / 2 % 2;
    const int drawnWidth = 1 + input[3] % frameWidth;
    const int drawnHeight = 1 + input[4] % frameHeight;
    const int x = input[5] % (frameWidth - drawnWidth + 1);
    const int y = input[5] / 16 % (frameHeight - drawnHeight + 1);
    if (header == 0 && int64_t{width} * height / 64 > kLargestFuzzedPixels) {
        return;
    }
    // The caller's frame: rows padded to a multiple of 4 bytes, nothing more.
    const size_t pitch = static_cast<size_t>(frameWidth * bits / 8 + 3) & ~size_t{3};
    std::vector<uint8_t> frame(pitch * static_cast<size_t>(frameHeight), 0xa5);
    const int result = LoadJpegFileZ(frame.data(), path, drawnWidth, drawnHeight, x, y, frameWidth,
                                     frameHeight, bits, is565);
    Check(IsModuleResult(result));
    Check(result != 0 || header == 0);
    const size_t first = static_cast<size_t>(x) * bits / 8;
    const size_t last = static_cast<size_t>(x + drawnWidth) * bits / 8;
    for (size_t row = 0; row < static_cast<size_t>(frameHeight); ++row) {
        const bool drawnRow = row >= static_cast<size_t>(y) &&
                              row < static_cast<size_t>(y + drawnHeight) && result == 0;
        for (size_t i = 0; i < pitch; ++i) {
            if (!(drawnRow && i >= first && i < last)) {
                Check(frame[row * pitch + i] == 0xa5);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByFirstByte<3>(data, size, {Thumbnail, PictureFile, PictureModule});
    return 0;
}
