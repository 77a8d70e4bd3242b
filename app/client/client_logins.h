// ClientLogins: which receivers the clients of this program are logged in
// to, or logging in to, so that the sender server lets one receiver in at
// a time whatever client holds the login (the main one, a command-line
// action's, a dialog's).
//
// Each client notes its own login here (CQKVRXClientEx: Login and Logout);
// the sender server asks through its LoginHolder. It is not the session and
// keeps nothing but the addresses.
//
// THREADING: any thread; one lock guards the table.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace pemuapp {

class ClientLogins {
public:
    // The table of this process.
    static ClientLogins& Process();

    // `client` is logged in to `receiver` (network order), or logging in;
    // 0 forgets it.
    void Note(const void* client, uint32_t receiver);
    // `client` holds no login any more.
    void Forget(const void* client) { Note(client, 0); }
    // A receiver some client is logged in to, or logging in to, other than
    // `peer`; 0 when there is none.
    uint32_t HeldOtherThan(uint32_t peer);

private:
    std::mutex m_lock;
    std::map<const void*, uint32_t> m_logins;
};

}  // namespace pemuapp
