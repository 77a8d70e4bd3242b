// ReplySenderDiscovery: the sender's answer to receivers that look for
// senders. A receiver broadcasts the 4-byte query "VRPC" to UDP ports 11047
// to 11049; the responder answers exact queries with the 631-byte "QKPS"
// reply built from the sender's announce record (AnnounceType), at most
// kRepliesPerSecond a second to each source address, so that nobody can make
// it a flood of replies aimed at a host.
//
// One UDP socket per port of the range and one thread that answers. It knows
// nothing of the sender server's TCP side; MyReplySenderDiscovery adds the
// live client state to every reply.
//
// THREADING: Start and Stop on the owner's thread; BuildReply and OnQuery on
// the responder thread.
#pragma once

#include <atomic>
#include <boost/thread/thread.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/socket.h"
#include "vrxclientsdk/VRPClient/ProtocolBase.h"
#include "vrxclientsdk/VRPClient/QKErrorHandler.h"
#include "vrxclientsdk/VRXClient/senderserver/SenderAnnounce.h"

class ReplySenderDiscovery : public QKErrorHandler {
public:
    // The sender's announce record (SenderAnnounce.h).
    using AnnounceType = SenderAnnounceRecord;

    static constexpr size_t kReplySize = kSenderAnnounceReplySize;
    // Replies a source address gets within one second, over all ports.
    static constexpr int kRepliesPerSecond = 5;

    ReplySenderDiscovery();
    // Stops the thread and closes the sockets.
    ~ReplySenderDiscovery() override;
    ReplySenderDiscovery(const ReplySenderDiscovery&) = delete;
    ReplySenderDiscovery& operator=(const ReplySenderDiscovery&) = delete;

    // The 631 reply bytes of `record` (EncodeSenderAnnounce).
    virtual ByteString BuildReply(const AnnounceType& record);
    // Stops what runs, then answers on UDP firstPort..lastPort with a copy of
    // `*record`. A port that cannot be bound is logged and skipped. 0, minus
    // the socket error when a socket cannot be made, or -6527001 when the
    // thread cannot start.
    virtual int Start(uint16_t firstPort, uint16_t lastPort, const AnnounceType* record);
    // The local address the next Start binds (network order); 0, the
    // default, is every address, which also hears broadcast queries.
    void SetListenAddress(uint32_t ipv4) { m_ListenAddress = ipv4; }
    // Ends the thread and closes every socket. Idempotent.
    virtual void Stop();
    // Run for every accepted query, before the reply is built. Empty here.
    virtual void OnQuery();

protected:
    // The thread body: answers queries until Stop.
    virtual void ReplyThread(const AnnounceType* record);

private:
    // Answers one datagram waiting on `s`, if it is a query.
    void AnswerOne(platform::SocketHandle s, const AnnounceType& record);
    void CloseSockets();
    // Whether a query from `source` (network order) may be answered now;
    // counts it.
    bool MayAnswer(uint32_t source);

    std::vector<platform::SocketHandle> m_Sockets;
    std::unique_ptr<AnnounceType> m_Record;  // the responder thread's copy
    std::atomic<bool> m_Running{false};
    std::atomic<uint32_t> m_ListenAddress{0};
    std::unique_ptr<boost::thread> m_pReplyDiscoveryThread;
    // The responder thread's own: per source address, the start of its
    // current second and the replies it got in it.
    std::map<uint32_t, std::pair<uint64_t, int>> m_Answered;
};
