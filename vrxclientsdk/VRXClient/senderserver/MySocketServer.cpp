#include "vrxclientsdk/VRXClient/senderserver/MySocketServer.h"

#include "vrxclientsdk/VRXClient/senderserver/SenderServer.h"

void MySocketServer::OnConnect(platform::SocketHandle s, uint16_t port) {
    // The owner logs it, a line a second for a host that connects again
    // and again.
    m_owner.OnConnect(s, port);
}
