#include "vrxclientsdk/VRXClient/capture/SharedBlockCodes.h"

#include <cstring>
#include <new>

void SharedBlockCodes::Begin(bool keep) {
    m_entries.clear();
    m_used = 0;
    m_keep = keep;
}

const uint8_t* SharedBlockCodes::Find(const Key& key, size_t* length) const {
    for (const Entry& e : m_entries) {
        if (e.key == key) {
            ++m_hits;
            *length = e.length;
            return m_bytes.data() + e.offset;
        }
    }
    return nullptr;
}

void SharedBlockCodes::Store(const Key& key, const uint8_t* bytes, size_t length) {
    if (!m_keep) {
        return;
    }
    try {
        if (m_bytes.size() < m_used + length) {
            // Grows by half again, so that a delivery of many blocks
            // reallocates only a few times before the store has its size.
            m_bytes.resize(m_used + length + (m_used + length) / 2);
        }
        m_entries.push_back({key, m_used, length});
    } catch (const std::bad_alloc&) {
        return;
    }
    std::memcpy(m_bytes.data() + m_used, bytes, length);
    m_used += length;
}
