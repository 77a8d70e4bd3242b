#include "vrxclientsdk/VRXClient/media/harnwick/PeerFilter.h"

#include <netinet/in.h>

#include <algorithm>
#include <utility>

#include "platform/adapters.h"

namespace {

std::vector<uint32_t> InterfaceAddresses() {
    std::vector<platform::AdapterAddress> adapters;
    std::vector<uint32_t> addresses;
    if (platform::GetAdapterAddresses(&adapters)) {
        for (const platform::AdapterAddress& a : adapters) {
            addresses.push_back(a.address.s_addr);
        }
    }
    return addresses;
}

}  // namespace

PeerFilter::PeerFilter() : PeerFilter(InterfaceAddresses) {}

PeerFilter::PeerFilter(OwnAddresses own) : m_own(std::move(own)) {}

void PeerFilter::Allow(uint32_t ipv4) {
    if (ipv4 == 0) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_allowed[ipv4];
}

bool PeerFilter::Withdraw(uint32_t ipv4) {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_allowed.find(ipv4);
    if (it == m_allowed.end()) {
        return false;
    }
    if (--it->second == 0) {
        m_allowed.erase(it);
    }
    return true;
}

bool PeerFilter::Admits(uint32_t peer, uint32_t local) const {
    if (peer == 0) {
        return false;
    }
    if (peer == htonl(INADDR_LOOPBACK) || peer == local) {
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_allowed.count(peer) != 0) {
            return true;
        }
    }
    if (!m_own) {
        return false;
    }
    const std::vector<uint32_t> own = m_own();
    return std::find(own.begin(), own.end(), peer) != own.end();
}
