// The sender's announce record and the "QKPS" reply that carries it to
// receivers that look for senders, and the query they look with ("VRPC").
//
// The record is plain data: ReplySenderDiscovery answers with it and
// SenderServer fills it. Pure functions; no socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vrxclientsdk/VRPClient/ByteSource.h"

// The sender's announce record, 632 bytes in memory, integers in host
// order. The login code is never part of it.
struct SenderAnnounceRecord {
    // Zeroes the whole record, then fills the three TCP ports, the texts
    // and the version bytes.
    SenderAnnounceRecord();

    uint32_t announceWord;     // 0
    uint16_t commandPort;      // 4
    uint16_t imagePort;        // 6
    uint16_t thirdPort;        // 8
    char senderName[40];       // 10, zero-padded
    char maker[7];             // 50
    char platform[40];         // 57
    uint8_t version[2];        // 97
    uint8_t reserved1[16];     // 99
    uint8_t noLoginCode;       // 115: 1 when the server has no login code
    uint8_t clientState;       // 116: low byte of the client's status
    uint8_t reserved2;         // 117
    uint8_t alignment1[2];     // 118
    uint32_t receiverAddress;  // 120: the receiver projected to
    uint8_t reserved3[505];    // 124
    uint8_t alignment2[3];     // 629
};

static_assert(sizeof(SenderAnnounceRecord) == 632);
static_assert(offsetof(SenderAnnounceRecord, commandPort) == 4);
static_assert(offsetof(SenderAnnounceRecord, senderName) == 10);
static_assert(offsetof(SenderAnnounceRecord, maker) == 50);
static_assert(offsetof(SenderAnnounceRecord, platform) == 57);
static_assert(offsetof(SenderAnnounceRecord, version) == 97);
static_assert(offsetof(SenderAnnounceRecord, noLoginCode) == 115);
static_assert(offsetof(SenderAnnounceRecord, receiverAddress) == 120);
static_assert(offsetof(SenderAnnounceRecord, reserved3) == 124);

// Size of the "QKPS" reply.
inline constexpr size_t kSenderAnnounceReplySize = 631;
// The receivers' query, exactly these 4 bytes.
inline constexpr char kSenderQuery[4] = {'V', 'R', 'P', 'C'};

// The reply bytes of `record`: "QKPS", then its fields in order without the
// alignment bytes, integers big-endian.
ByteString EncodeSenderAnnounce(const SenderAnnounceRecord& record);

// True when a datagram of `length` bytes (its real length, as MSG_TRUNC
// tells it) whose first bytes are `received` is exactly the query.
bool IsSenderQuery(std::span<const uint8_t> received, size_t length);
