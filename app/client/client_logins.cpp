#include "app/client/client_logins.h"

namespace pemuapp {

ClientLogins& ClientLogins::Process() {
    static ClientLogins logins;
    return logins;
}

void ClientLogins::Note(const void* client, uint32_t receiver) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (receiver == 0) {
        m_logins.erase(client);
    } else {
        m_logins[client] = receiver;
    }
}

uint32_t ClientLogins::HeldOtherThan(uint32_t peer) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [client, receiver] : m_logins) {
        if (receiver != peer) {
            return receiver;
        }
    }
    return 0;
}

}  // namespace pemuapp
