// Which peers the screen-stream helper serves: the receivers that its
// starter names in PEMU_STREAM_PEERS (dotted IPv4 addresses, separated by
// commas) and this host (127.0.0.1 and the address a connection came in
// on). Every other peer is closed at once: the stream is the live screen.
// An empty or missing list leaves this host alone.
//
// Shared by the client library, which starts the helper, and the helper.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.h"

inline constexpr char kStreamPeersVariable[] = "PEMU_STREAM_PEERS";

class StreamPeers {
public:
    // The addresses of `text`; words that are no dotted IPv4 address are
    // left out.
    static StreamPeers Parse(std::string_view text) {
        StreamPeers peers;
        while (!text.empty()) {
            const size_t comma = text.find(',');
            const std::string word(text.substr(0, comma));
            in_addr parsed{};
            if (::inet_pton(AF_INET, word.c_str(), &parsed) == 1 && parsed.s_addr != 0) {
                peers.m_peers.insert(parsed.s_addr);
            }
            text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        }
        return peers;
    }

    // The variable's value for `peers` (network order; 0 left out).
    static std::string Format(const std::vector<uint32_t>& peers) {
        std::string text;
        for (uint32_t peer : peers) {
            if (peer == 0) {
                continue;
            }
            if (!text.empty()) {
                text += ',';
            }
            text += platform::FormatIPv4(peer);
        }
        return text;
    }

    // Whether a connection from `peer` to the local address `local` (both
    // network order) is served.
    bool Admits(uint32_t peer, uint32_t local) const {
        return peer == htonl(INADDR_LOOPBACK) || (peer != 0 && peer == local) ||
               m_peers.count(peer) != 0;
    }

private:
    std::set<uint32_t> m_peers;
};
