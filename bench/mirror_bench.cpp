// mirror_bench: measures mirroring of one scene with one coding.
//
// Starts its own Xvfb (or uses --display), plays the scene in a child
// process, runs the sender (capture, image channel) against the receiver
// simulator in another child process (or an external receiver, --receiver),
// and after --seconds prints one JSON line: frames per second delivered, CPU
// of this (the sender's) process per frame and per second, bytes per frame
// and bits per second on the wire, capture-to-acknowledgement latency
// p50/p95 and the PSNR of the final canvas. For H.264 also the PSNR of the
// coded stream against the captured pictures over the measured seconds (the
// encoder's own measure, as x264 gives it to ffmpeg); for JPEG the floor:
// TurboJPEG's CPU time to code the final screen alone at the channel's
// settings, and the sender's CPU per frame as a multiple of it; for H.264
// typing the floor the same way: the module alone coding a replay of the
// typing pictures on the final screen with the channel's cell hints, paced
// as the channel's pictures came: the median typing picture (and back to
// back, the warm figure), and the mean over all pictures with the channel's
// periodic key frames. Also the
// time and CPU from the start of mirroring to the first acknowledged
// picture. The simulator decodes each message before it acknowledges it
// (end to end); with --ack-only it acknowledges at once without decoding
// (the sender alone; no PSNR then). --receivers N mirrors to N simulators
// at once, one channel each on the one capture, and adds each receiver's
// p50 latency and fps; --slow-receiver-fps F makes the last of them
// acknowledge at most F pictures a second (a slow receiver among fast ones).
#include <sys/resource.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "bench/bench_options.h"
#include "bench/mirror_rig.h"
#include "bench/mirror_sender.h"
#include "bench/thread_cpu.h"
#include "bench/typing_floor.h"
#include "platform/clock.h"
#include "platform/dynload.h"
#include "tests/support/XScreenDrawer.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/VemrinApi.h"

namespace {

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Number(std::optional<double> v, const char* format = "%.2f") {
    if (!v) {
        return "null";
    }
    char text[64];
    std::snprintf(text, sizeof text, format, *v);
    return text;
}

std::optional<double> Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    const size_t i =
        std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[i];
}

// TurboJPEG's CPU milliseconds to code `pixels` (B, G, R, X rows) as the
// image channel does (quality 85, 4:2:0, fast DCT); the median of some runs.
std::optional<double> JpegFloorMs(const std::vector<uint8_t>& pixels, int width, int height) {
    tjhandle handle = tjInitCompress();
    if (!handle) {
        return std::nullopt;
    }
    std::vector<unsigned char> out(tjBufSize(width, height, TJSAMP_420));
    std::vector<double> times;
    for (int i = 0; i < 41; ++i) {
        unsigned char* dst = out.data();
        unsigned long size = out.size();
        const double start = bench::ThreadCpuMs();
        if (tjCompress2(handle, pixels.data(), width, width * 4, height, TJPF_BGRX, &dst, &size,
                        TJSAMP_420, 85, TJFLAG_FASTDCT | TJFLAG_NOREALLOC) != 0) {
            tjDestroy(handle);
            return std::nullopt;
        }
        times.push_back(bench::ThreadCpuMs() - start);
    }
    tjDestroy(handle);
    return Percentile(times, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchOptions o;
    std::string error;
    if (!bench::ParseBenchOptions(argc, argv, &o, &error) || o.CodingValue() == 0) {
        std::fprintf(stderr,
                     "mirror_bench: %s\nusage: mirror_bench [--coding raw|jpeg|h264] "
                     "[--scene static|typing|scroll|motion] [--size WxH] [--seconds N] "
                     "[--display :N] [--receiver ADDR] [--sender-cpus LIST] [--receivers N] "
                     "[--slow-receiver-fps F] [--ack-only]\n",
                     error.empty() ? "unknown coding" : error.c_str());
        return 2;
    }
    // Children first: they fork, and this process has no threads yet.
    bench::MirrorRig rig;
    if (!rig.Start(o, true, &error)) {
        std::fprintf(stderr, "mirror_bench: %s\n", error.c_str());
        return 1;
    }
    // The sender alone moves; the children stay where they were started.
    if (!o.senderCpus.empty() && !bench::PinToCpus(o.senderCpus, &error)) {
        std::fprintf(stderr, "mirror_bench: %s\n", error.c_str());
        return 1;
    }
    const std::string& display = rig.Display();
    // The same module the channel loads: its PSNR tally is the channel's.
    std::unique_ptr<platform::DynamicLibrary> vemrin;
    VemrinMeasuredPsnrFn measuredPsnr = nullptr;
    if (o.coding == "h264") {
        vemrin = platform::DynamicLibrary::Load(kVemrinModuleName);
        auto measure =
            vemrin ? vemrin->Entry<VemrinMeasurePsnrFn>(kVemrinMeasurePsnrEntry) : nullptr;
        measuredPsnr =
            vemrin ? vemrin->Entry<VemrinMeasuredPsnrFn>(kVemrinMeasuredPsnrEntry) : nullptr;
        if (measure && measuredPsnr) {
            measure(1);
        }
    }
    bench::MirrorSender sender;
    // Time to the first picture: from the start of mirroring to the first
    // acknowledgement (a receiver acknowledges a picture once it has drawn it).
    const uint64_t startMs = platform::NowMs();
    const double startCpu = CpuMs();
    if (!sender.Start(display, rig.Address(), rig.AllPorts(), o.CodingValue(), o.width, o.height,
                      &error)) {
        std::fprintf(stderr, "mirror_bench: %s\n", error.c_str());
        return 1;
    }
    std::optional<double> firstPictureMs, firstPictureCpuMs;
    while (platform::NowMs() - startMs < 5000) {
        const std::vector<bench::MirrorSender::Ack> first = sender.Acks(0);
        if (!first.empty()) {
            firstPictureMs = static_cast<double>(first.front().atMs - startMs);
            firstPictureCpuMs = CpuMs() - startCpu;
            break;
        }
        SleepMs(1);
    }
    SleepMs(1000);  // the start refreshes and the encoders' start-up stay out of the numbers
    const uint64_t t0 = platform::NowMs();
    const double cpu0 = CpuMs();
    const int frames0 = sender.FrameCount();
    const double bytes0 = sender.BytesSent();
    if (measuredPsnr) {
        measuredPsnr(nullptr, nullptr);  // from here on
    }
    SleepMs(o.seconds * 1000);
    const uint64_t t1 = platform::NowMs();
    std::optional<double> streamPsnr;
    if (measuredPsnr) {
        double value = 0;
        long long pictures = 0;
        measuredPsnr(&value, &pictures);
        if (pictures > 0) {
            streamPsnr = value;
        }
    }
    const double cpu = CpuMs() - cpu0;
    const int senderFrames = sender.FrameCount() - frames0;
    const double senderBytes = sender.BytesSent() - bytes0;
    rig.Scene().Stop();
    SleepMs(1500);  // the last frames, and JPEG's quality-100 pass over still areas
    std::vector<std::vector<bench::MirrorSender::Ack>> acksOf;
    for (int i = 0; i < o.receivers; ++i) {
        acksOf.push_back(sender.Acks(static_cast<size_t>(i)));
    }
    const std::vector<bench::MirrorSender::Ack>& acks = acksOf[0];
    sender.Stop();

    const double seconds = static_cast<double>(t1 - t0) / 1000.0;
    std::optional<double> fps, cpuPerFrame, bytesPerFrame, mbitPerSecond, p50, p95, psnr;
    std::optional<double> jpegFloor, floorRatio, h264Floor, h264FloorWarm, h264FloorMean;
    std::optional<double> h264FloorRatio;
    std::string byReceiver = "null";     // "[p50 ms/fps,...]" of each receiver
    std::string fpsByReceiver = "null";  // [fps,...] of each receiver
    if (rig.UsesSimulator()) {
        bench::ReceiverProcess::Result result;
        if (!rig.Receiver().Finish(&result)) {
            std::fprintf(stderr, "mirror_bench: the receiver simulator failed\n");
            return 1;
        }
        if (!result.error.empty()) {
            std::fprintf(stderr, "mirror_bench: receiver: %s\n", result.error.c_str());
            return 1;
        }
        // Messages of blocks captured inside the window (et is the capture
        // time, the low 32 bits of the same monotonic clock).
        const uint32_t from = static_cast<uint32_t>(t0);
        const uint32_t span = static_cast<uint32_t>(t1 - t0);
        struct Tally {
            size_t frames = 0;
            double bytes = 0;
            std::vector<double> latencies;
        };
        auto tally = [&](const std::vector<receiver::ImageBlockHeader>& messages,
                         const std::vector<bench::MirrorSender::Ack>& channelAcks) {
            Tally t;
            std::unordered_map<uint32_t, uint64_t> ackAt;
            for (const auto& a : channelAcks) {
                ackAt.emplace(a.serial, a.atMs);
            }
            // A block is one message, or the strips a large raw block was cut
            // into: those after the first carry et 0 and the block's fsn/ftot.
            // A frame ends with its block fsn = ftot; its latency runs from
            // capture to the acknowledgement of its last message.
            auto finishBlock = [&](const receiver::ImageBlockHeader* last, uint32_t et) {
                if (!last || et - from > span || last->fsn < last->ftot) {
                    return;
                }
                ++t.frames;
                if (auto it = ackAt.find(last->serial); it != ackAt.end()) {
                    t.latencies.push_back(static_cast<uint32_t>(it->second) - et);
                }
            };
            const receiver::ImageBlockHeader* last = nullptr;
            uint32_t et = 0;
            for (const auto& m : messages) {
                if (m.et != 0) {
                    finishBlock(last, et);
                    et = m.et;
                }
                last = &m;
                if (et - from <= span) {
                    t.bytes += 88.0 + m.length;
                }
            }
            finishBlock(last, et);
            return t;
        };
        const Tally first = tally(result.messages, acks);
        const size_t frames = first.frames;
        const double bytes = first.bytes;
        const std::vector<double>& latencies = first.latencies;
        byReceiver = "[" + Number(Percentile(latencies, 0.50), "%.0f") + "/" +
                     Number(frames / seconds, "%.1f");
        fpsByReceiver = "[" + Number(frames / seconds, "%.1f");
        for (size_t i = 0; i < rig.MoreReceivers().size(); ++i) {
            bench::ReceiverProcess::Result more;
            if (!rig.MoreReceivers()[i]->Finish(&more) || !more.error.empty()) {
                std::fprintf(stderr, "mirror_bench: receiver %zu failed %s\n", i + 2,
                             more.error.c_str());
                return 1;
            }
            const Tally t = tally(more.messages, acksOf[i + 1]);
            byReceiver += "," + Number(Percentile(t.latencies, 0.50), "%.0f") + "/" +
                          Number(t.frames / seconds, "%.1f");
            fpsByReceiver += "," + Number(t.frames / seconds, "%.1f");
        }
        byReceiver += "]";
        fpsByReceiver += "]";
        fps = frames / seconds;
        mbitPerSecond = bytes * 8 / 1e6 / seconds;
        if (frames > 0) {
            cpuPerFrame = cpu / static_cast<double>(frames);
            bytesPerFrame = bytes / static_cast<double>(frames);
        }
        p50 = Percentile(latencies, 0.50);
        p95 = Percentile(latencies, 0.95);
        testsupport::XScreenDrawer grab(display);
        const std::vector<uint8_t> screen = grab.Grab(o.width, o.height);
        if (!o.ackOnly) {  // else nothing was decoded
            receiver::Canvas reference(o.width, o.height);
            reference.Put(0, 0, o.width, o.height, screen.data(), static_cast<size_t>(o.width) * 4);
            psnr = receiver::Psnr(result.canvas, 0, 0, reference, 0, 0, o.width, o.height);
        }
        if (o.coding == "jpeg") {
            jpegFloor = JpegFloorMs(screen, o.width, o.height);
            if (jpegFloor && cpuPerFrame && *jpegFloor > 0) {
                floorRatio = *cpuPerFrame / *jpegFloor;
            }
        }
        if (o.coding == "h264" && o.scene == bench::ScenePlayer::Scene::kTyping) {
            // Five seconds of typing at the scene's rate (the pictures the
            // channel codes when it keeps up), with a key frame every 3 s
            // (the channel's default key-frame interval). Paced by the
            // scene, not by the fps measured: a loaded run that measured a
            // few pictures would stretch the replay to minutes.
            constexpr int kFloorPictures = 100;
            constexpr double kKeyFrameSeconds = 3;
            constexpr double kRate = bench::ScenePlayer::kTypingPicturesPerSecond;
            if (auto warm = bench::TypingFloorMs(screen, o.width, o.height, kFloorPictures, 0, 0)) {
                h264FloorWarm = warm->medianMs;
            }
            if (auto paced =
                    bench::TypingFloorMs(screen, o.width, o.height, kFloorPictures, 1000.0 / kRate,
                                         static_cast<int>(kKeyFrameSeconds * kRate))) {
                h264Floor = paced->medianMs;
                h264FloorMean = paced->meanMs;
            }
            if (h264Floor && cpuPerFrame && *h264Floor > 0) {
                h264FloorRatio = *cpuPerFrame / *h264Floor;
            }
        }
    } else {
        // An external receiver: what the sender itself can count.
        fps = senderFrames / seconds;
        if (senderFrames > 0) {
            cpuPerFrame = cpu / senderFrames;
            bytesPerFrame = senderBytes / senderFrames;
        }
        mbitPerSecond = senderBytes * 8 / 1e6 / seconds;
    }
    std::printf(
        "{\"coding\":\"%s\",\"scene\":\"%s\",\"size\":\"%dx%d\",\"fps\":%s,\"cpu_ms_per_frame\":%s,"
        "\"cpu_ms_per_second\":%s,\"bytes_per_frame\":%s,\"mbit_per_second\":%s,"
        "\"latency_p50_ms\":%s,\"latency_p95_ms\":%s,\"psnr_db\":%s,\"stream_psnr_db\":%s,"
        "\"jpeg_floor_ms\":%s,\"floor_ratio\":%s,"
        "\"h264_floor_ms\":%s,\"h264_floor_warm_ms\":%s,\"h264_floor_mean_ms\":%s,"
        "\"h264_floor_ratio\":%s,"
        "\"first_picture_ms\":%s,\"first_picture_cpu_ms\":%s,\"receivers\":%d,"
        "\"p50_ms_fps_by_receiver\":\"%s\",\"fps_by_receiver\":%s,\"slow_receiver_fps\":%s}\n",
        o.coding.c_str(), bench::ScenePlayer::Name(o.scene), o.width, o.height, Number(fps).c_str(),
        Number(cpuPerFrame).c_str(), Number(cpu / seconds).c_str(),
        Number(bytesPerFrame, "%.0f").c_str(), Number(mbitPerSecond).c_str(),
        Number(p50, "%.0f").c_str(), Number(p95, "%.0f").c_str(), Number(psnr).c_str(),
        Number(streamPsnr).c_str(), Number(jpegFloor).c_str(), Number(floorRatio).c_str(),
        Number(h264Floor).c_str(), Number(h264FloorWarm).c_str(), Number(h264FloorMean).c_str(),
        Number(h264FloorRatio).c_str(), Number(firstPictureMs, "%.0f").c_str(),
        Number(firstPictureCpuMs, "%.0f").c_str(), o.receivers, byReceiver.c_str(),
        fpsByReceiver.c_str(),
        Number(o.slowReceiverFps > 0 ? std::optional<double>(o.slowReceiverFps) : std::nullopt,
               "%g")
            .c_str());
    return 0;
}
