// Fuzz target: the records of discovery in both directions.
//
// The first byte of the input picks the record (its value modulo 3); the
// rest is its bytes:
//   0  a datagram on a receiver-discovery port: the record a receiver
//      answers with, converted for keeping, its texts and feature flags;
//   1  a datagram on the sender server's discovery port: the query;
//   2  the sender's announce record (632 bytes, zeros after the input),
//      written as the reply.
//
// Besides "no crash": a kept record differs from the received one only in
// its port fields (then in host order) and, for protocol versions 294 to
// 297, in the bytes that are cleared; its texts stay within their fields;
// only an exact "VRPC" is a query; the reply read back field by field from
// its offsets gives the record.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "app/receiver/feature_flags.h"
#include "platform/byte_order.h"
#include "tests/support/FuzzSupport.h"
#include "vrxclientsdk/VRPClient/DevAnnounce.h"
#include "vrxclientsdk/VRXClient/senderserver/SenderAnnounce.h"

namespace {

using fuzzsupport::Check;

void CheckText(const std::string& text, const uint8_t* field, size_t size) {
    Check(text.size() <= size && text.find('\0') == std::string::npos);
    Check(std::memcmp(text.data(), field, text.size()) == 0);
}

void ReceiverDatagram(std::span<const uint8_t> datagram) {
    const auto received = datagram.first(std::min(datagram.size(), kDevAnnounceSize));
    const DiscoveryDatagram kind = ClassifyDiscoveryDatagram(received, datagram.size());
    const bool query = datagram.size() >= 4 && std::memcmp(datagram.data(), "VRPS", 4) == 0;
    Check((kind == DiscoveryDatagram::kOwnQuery) == query);
    if (kind != DiscoveryDatagram::kRecord) {
        Check(query || datagram.size() != kDevAnnounceSize ||
              std::memcmp(datagram.data(), "QKPP", 4) != 0);
        return;
    }
    const uint8_t* wire = datagram.data();
    DevAnnounce record;
    std::memcpy(record.bytes, wire, kDevAnnounceSize);
    DevAnnounceToHost(record);
    Check(record.HasMagic());
    const uint16_t version = platform::GetU16BE(wire + DevAnnounce::kVersionOffset);
    Check(record.GetProtocolVersion() == version);
    const bool cleared = version >= 0x126 && version <= 0x129;
    for (size_t i = 0; i < kDevAnnounceSize; ++i) {
        if (i >= DevAnnounce::kCommandPortOffset && i < DevAnnounce::kNameOffset) {
            continue;  // the ports, below
        }
        if (cleared && i == DevAnnounce::kFlagOffset) {
            Check(record.bytes[i] == (wire[i] & 0x7f));
        } else if (cleared && i >= DevAnnounce::kClearedOffset &&
                   i < DevAnnounce::kClearedOffset + DevAnnounce::kClearedSize) {
            Check(record.bytes[i] == 0);
        } else {
            Check(record.bytes[i] == wire[i]);
        }
    }
    Check(record.GetCommandPort() == platform::GetU16BE(wire + 8));
    Check(record.GetImagePort() == platform::GetU16BE(wire + 10));
    Check(record.GetVideoPort() == platform::GetU16BE(wire + 12));
    Check(record.GetFourthPort() == platform::GetU16BE(wire + 14));
    CheckText(record.GetName(), wire + DevAnnounce::kNameOffset, DevAnnounce::kNameSize);
    CheckText(record.GetText(), wire + DevAnnounce::kTextOffset, DevAnnounce::kTextSize);
    CheckText(record.GetDescription(), record.bytes + DevAnnounce::kDescriptionOffset,
              DevAnnounce::kDescriptionSize);

    pemuapp::ReceiverFeatureFlags flags;
    Check(pemuapp::ParseFeatureFlags(&flags, record.GetOptionBlock()) == 1);
    for (uint8_t flag : flags) {
        Check(flag <= 1);
    }
}

void SenderQuery(std::span<const uint8_t> datagram) {
    const auto received = datagram.first(std::min<size_t>(datagram.size(), 4));
    const bool exact = datagram.size() == 4 && std::memcmp(datagram.data(), "VRPC", 4) == 0;
    Check(IsSenderQuery(received, datagram.size()) == exact);
}

void Announce(std::span<const uint8_t> bytes) {
    SenderAnnounceRecord record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    std::memcpy(static_cast<void*>(&record), bytes.data(), std::min(bytes.size(), sizeof record));
    const ByteString reply = EncodeSenderAnnounce(record);
    Check(reply.size() == kSenderAnnounceReplySize && reply.compare(0, 4, "QKPS") == 0);
    const auto* r = reinterpret_cast<const uint8_t*>(reply.data());
    SenderAnnounceRecord back;
    std::memset(static_cast<void*>(&back), 0, sizeof back);
    back.announceWord = platform::GetU32BE(r + 4);
    back.commandPort = platform::GetU16BE(r + 8);
    back.imagePort = platform::GetU16BE(r + 10);
    back.thirdPort = platform::GetU16BE(r + 12);
    std::memcpy(back.senderName, r + 14, 40);
    std::memcpy(back.maker, r + 54, 7);
    std::memcpy(back.platform, r + 61, 40);
    std::memcpy(back.version, r + 101, 2);
    std::memcpy(back.reserved1, r + 103, 16);
    back.noLoginCode = r[119];
    back.clientState = r[120];
    back.reserved2 = r[121];
    back.receiverAddress = platform::GetU32BE(r + 122);
    std::memcpy(back.reserved3, r + 126, 505);
    // The alignment bytes are not sent.
    std::memset(record.alignment1, 0, sizeof record.alignment1);
    std::memset(record.alignment2, 0, sizeof record.alignment2);
    Check(std::memcmp(&back, &record, sizeof record) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByFirstByte<3>(data, size, {ReceiverDatagram, SenderQuery, Announce});
    return 0;
}
