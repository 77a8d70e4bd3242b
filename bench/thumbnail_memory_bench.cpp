// How much memory decoding a conference thumbnail takes: the picture decoded
// whole (as a picture file is) against the scaled decode the thumbnails
// use, for baseline and progressive JPEGs up to 4096 x 4096.
//
//   thumbnail_memory_bench
//
// Prints, per picture, its file size and the rise of the process's peak
// resident memory over each decode (the peak is reset before each), and
// the scaled decode's outcome.
#include <malloc.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/jpeg_decoder.h"
#include "platform/draw/painter.h"
#include "platform/draw/surface.h"

namespace {

// A field of the process's status (kB), or -1.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) {
            return std::stol(line.substr(name.size()));
        }
    }
    return -1;
}

// How far the peak resident memory rose over `step`, in MB.
double PeakRiseMb(const std::function<void()>& step) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again at the current size
    const long before = StatusKb("VmRSS");
    step();
    return static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
}

std::vector<uint8_t> MakeJpeg(int width, int height, bool progressive) {
    auto picture = platform::Surface::Create(width, height);
    {
        platform::Painter p(*picture);
        // Smooth bands: a large picture in a small file, as a hostile one is.
        for (int x = 0; x < width; x += 64) {
            p.FillRect({x, 0, x + 64, height},
                       platform::Argb(0xFF000000u | static_cast<uint32_t>(x * 2654435761u >> 8)));
        }
    }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, reinterpret_cast<const unsigned char*>(picture->ConstPixels()), width,
                picture->Stride(), height, TJPF_BGRA, &out, &size, TJSAMP_444, 90,
                progressive ? TJFLAG_PROGRESSIVE : 0);
    std::vector<uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

}  // namespace

int main() {
    // Large blocks are mapped and given back when freed: a decode's peak is
    // its own, not hidden by memory an earlier one left in the heap.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    const struct {
        int width, height;
        bool progressive;
    } pictures[] = {
        {1024, 1024, false}, {4096, 4096, false}, {1024, 1024, true},
        {2048, 2048, true},  {4096, 4096, true},
    };
    std::printf("%-22s %9s %14s %14s  %s\n", "picture", "file KB", "whole MB", "scaled MB",
                "scaled outcome");
    for (const auto& p : pictures) {
        const std::vector<uint8_t> jpeg = MakeJpeg(p.width, p.height, p.progressive);
        const double whole = PeakRiseMb([&] { platform::DecodeJpeg(jpeg, nullptr); });
        std::string outcome;
        const double scaled = PeakRiseMb([&] {
            std::string reason;
            const auto image = platform::DecodeJpegWithin(jpeg, 212, 120, &reason);
            outcome = image
                          ? std::to_string(image->Width()) + " x " + std::to_string(image->Height())
                          : "refused: " + reason;
        });
        const std::string name = std::to_string(p.width) + " x " + std::to_string(p.height) +
                                 (p.progressive ? " progr." : "");
        std::printf("%-22s %9zu %14.1f %14.1f  %s\n", name.c_str(), jpeg.size() / 1024, whole,
                    scaled, outcome.c_str());
    }
    return 0;
}
