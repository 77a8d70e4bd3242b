// Which peers the web server answers.
//
// This host is always answered: 127.0.0.1, the address the connection came
// in on and the addresses of the host's own interfaces. Each logged-in
// client of the process allows its receiver's address (and withdraws it at
// the end of its session); the same address may be allowed more than once
// and stays allowed until every allowance is withdrawn. While no address is
// allowed, nobody but this host is answered: a file published before a
// receiver is known is no file for the whole network.
//
// THREADING: every operation may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class PeerFilter {
public:
    // The host's own IPv4 addresses (network order), asked at each
    // connection that is not plainly this host's.
    using OwnAddresses = std::function<std::vector<uint32_t>()>;

    // Takes the host's addresses from its interfaces.
    PeerFilter();
    explicit PeerFilter(OwnAddresses own);

    // `ipv4` in network order; 0 is ignored.
    void Allow(uint32_t ipv4);
    // Withdraws one allowance of `ipv4`; false when it had none.
    bool Withdraw(uint32_t ipv4);
    // Whether a connection from `peer` to the local address `local` (both
    // in network order) is answered.
    bool Admits(uint32_t peer, uint32_t local) const;

private:
    const OwnAddresses m_own;
    mutable std::mutex m_lock;
    std::map<uint32_t, int> m_allowed;  // address -> allowances
};
