#include "vrxclientsdk/VRXClient/senderserver/SenderAnnounce.h"

#include <cstring>

#include "platform/byte_order.h"

namespace {

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::strncpy(field, text, N);
}

template <typename Field>
void PutBytes(ByteString& out, const Field& field) {
    out.append(reinterpret_cast<const char*>(&field), sizeof field);
}

}  // namespace

SenderAnnounceRecord::SenderAnnounceRecord() {
    // Every byte is defined before anything is filled: the reply carries the
    // reserved and unset fields as they are.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    commandPort = 16121;
    imagePort = 16120;
    thirdPort = 16122;
    CopyText(senderName, "Quorvane Sender");
    CopyText(maker, "KIRSO");
    CopyText(platform, "Unknown Platform");
    version[0] = 1;
    version[1] = 45;
}

ByteString EncodeSenderAnnounce(const SenderAnnounceRecord& record) {
    ByteString out;
    out.reserve(kSenderAnnounceReplySize);
    out.append("QKPS", 4);
    platform::AppendU32BE(out, record.announceWord);
    platform::AppendU16BE(out, record.commandPort);
    platform::AppendU16BE(out, record.imagePort);
    platform::AppendU16BE(out, record.thirdPort);
    PutBytes(out, record.senderName);
    PutBytes(out, record.maker);
    PutBytes(out, record.platform);
    PutBytes(out, record.version);
    PutBytes(out, record.reserved1);
    PutBytes(out, record.noLoginCode);
    PutBytes(out, record.clientState);
    PutBytes(out, record.reserved2);
    platform::AppendU32BE(out, record.receiverAddress);
    PutBytes(out, record.reserved3);
    return out;
}

bool IsSenderQuery(std::span<const uint8_t> received, size_t length) {
    return length == sizeof kSenderQuery && received.size() == sizeof kSenderQuery &&
           std::memcmp(received.data(), kSenderQuery, sizeof kSenderQuery) == 0;
}
