// Fuzz target: what the virtual USB bus (Linux's vhci-hcd) gives the sharing
// library, and the receiver's replies on their way to it.
//
// The first byte of the input picks the path (its value modulo 3); the rest
// is its bytes:
//   0  the controller's status files: the port table and the controller port
//      behind each bus port;
//   1  a request the kernel wrote (big-endian), turned to the channel's order;
//   2  a reply of the channel (little-endian), turned to the kernel's order.
//
// Besides "no crash": status lines written back from the parsed ports parse to
// the same ports; the port table offers exactly the free high-speed ports the
// controller has, each bus port naming its controller port; a translation
// reverses the byte order of exactly the header words and the isochronous
// descriptors, leaves the setup packet and the data as they were, and gives
// the kernel only its plain reply codes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tests/support/FuzzSupport.h"
#include "usbshare/UsbIpHeader.h"
#include "usbshare/VhciStatus.h"
#include "usbshare/VhciTranslate.h"

namespace {

using fuzzsupport::Check;

constexpr size_t kHeader = 48;

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// True when `after` is `before` with the bytes of each 4-byte word of
// [from, from + 4 * words) reversed.
bool WordsReversed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                   size_t from, size_t words) {
    for (size_t w = 0; w < words; ++w) {
        for (size_t i = 0; i < 4; ++i) {
            if (after[from + 4 * w + i] != before[from + 4 * w + 3 - i]) {
                return false;
            }
        }
    }
    return true;
}

bool Same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from, size_t to) {
    return std::equal(a.begin() + static_cast<ptrdiff_t>(from),
                      a.begin() + static_cast<ptrdiff_t>(to),
                      b.begin() + static_cast<ptrdiff_t>(from));
}

void StatusFiles(std::span<const uint8_t> bytes) {
    const std::string text(bytes.begin(), bytes.end());
    const std::vector<usbip::VhciPort> ports = usbip::ParseVhciStatus(text);
    std::string written = "hub port sta spd dev      sockfd local_busid\n";
    for (const usbip::VhciPort& p : ports) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %d %d %d %x 000000 0-0\n",
                      p.superSpeedHub ? "ss" : "hs", p.port, p.state, p.speed, p.devid);
        written += line;
    }
    const std::vector<usbip::VhciPort> again = usbip::ParseVhciStatus(written);
    Check(again.size() == ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        Check(again[i].superSpeedHub == ports[i].superSpeedHub && again[i].port == ports[i].port &&
              again[i].state == ports[i].state && again[i].speed == ports[i].speed &&
              again[i].devid == ports[i].devid);
    }

    const usbip::PortTable table = usbip::ToPortTable(ports);
    std::vector<const usbip::VhciPort*> highSpeed;
    for (const usbip::VhciPort& p : ports) {
        if (!p.superSpeedHub) {
            highSpeed.push_back(&p);
        }
    }
    int lastUsed = 0;
    for (int bus = 1; bus < static_cast<int>(usbip::kPortTableSize); ++bus) {
        const bool exists = static_cast<size_t>(bus) <= highSpeed.size();
        const bool free =
            exists && highSpeed[static_cast<size_t>(bus - 1)]->state == usbip::kVhciStateFree;
        Check(table[static_cast<size_t>(bus)] == (free ? 0 : 1));
        Check(usbip::ControllerPort(ports, bus) ==
              (exists ? highSpeed[static_cast<size_t>(bus - 1)]->port : -1));
        if (exists && !free) {
            lastUsed = bus;
        }
    }
    Check(table[0] == lastUsed);
}

void KernelRequest(std::span<const uint8_t> bytes) {
    if (bytes.size() < kHeader) {
        return;
    }
    const uint64_t size = usbip::KernelRequestSize(bytes.first<kHeader>());
    Check(size == 0 || (size >= kHeader && size <= usbip::kMaxMessageSize));
    if (size == 0 || size > bytes.size()) {
        return;  // not a request, or the rest has not come
    }
    const std::vector<uint8_t> before(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    std::vector<uint8_t> message = before;
    usbip::RequestFromKernel(message);
    const bool submit = Be32(before.data()) == usbip::kCmdSubmit;
    const size_t descriptors = submit ? 16 * size_t{Be32(before.data() + 32)} : 0;
    const size_t dataEnd = message.size() - descriptors;
    Check(WordsReversed(before, message, 0, 10));
    Check(Same(before, message, 40, dataEnd));  // the setup packet and the data
    Check(WordsReversed(before, message, dataEnd, descriptors / 4));
}

void ChannelReply(std::span<const uint8_t> bytes) {
    const std::vector<uint8_t> before(bytes.begin(), bytes.end());
    std::vector<uint8_t> message = before;
    const bool sent = usbip::ReplyToKernel(message);
    size_t descriptors = 0;
    if (before.size() >= kHeader) {
        const uint32_t command = Le32(before.data()) & 0xffff;
        if (command == usbip::kCmdSubmit || command == 3) {
            descriptors = 16 * size_t{Le32(before.data() + 32)};
        }
    }
    Check(sent == (before.size() >= kHeader && kHeader + descriptors <= before.size()));
    if (!sent) {
        Check(message == before);
        return;
    }
    Check(Be32(message.data()) == (Le32(before.data()) & 0xffff));
    Check(WordsReversed(before, message, 4, 9));
    const size_t dataEnd = message.size() - descriptors;
    Check(Same(before, message, 40, dataEnd));
    Check(WordsReversed(before, message, dataEnd, descriptors / 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByFirstByte<3>(data, size, {StatusFiles, KernelRequest, ChannelReply});
    return 0;
}
