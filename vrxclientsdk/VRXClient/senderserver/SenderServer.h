// SenderServer: sender-server mode of the client facade. The sender listens
// (TCP 16120 image, 16121 command, 16122 a third connection) and announces
// itself on UDP 11047 to 11049; a receiver connects to it and logs in with
// the sender's login code, after which the client works as after an
// ordinary login.
//
// Nothing listens or announces while no login code is set (type 0, or a
// code that is empty): a receiver cannot connect to a sender that would let
// anyone in. Input that a receiver sends is replayed only while it is logged
// in over the command connection it sent it on.
//
// It derives from QkRdpProvider (so VRXClient is its virtual base); the
// application's client class derives from it. Connections that are not
// adopted are closed; while a receiver is logged in, a command connection
// from any other address is refused, and so it is while a client of the
// program (this one, or another the application knows of through its
// LoginHolder) is logged in to a receiver or logging in. Until the peer of
// an adopted command connection has logged in, nothing it sends but its
// login acts on the facade, and its close is not reported. The receiver's
// capabilities are read by its login, never before. Login codes never go
// to the log.
//
// The accept thread only hands connections over. Each command connection
// is first identified on its own (CommandIdentifier: it must speak within
// its deadline), so a silent peer delays nobody; a worker then adopts the
// identified ones one at a time, its own requests within a deadline too; one
// that meets the facade's discovery pass is held until the pass ends. An
// image or third connection that comes before its command connection is
// held, for a short while or for as long as a command connection from its
// address is on its way, and adopted once that one is. Wrong login codes are limited per
// connection and per address (LoginAttemptLimiter): once a connection used
// up its tries, or its address is refused, nothing more that it sends is
// compared with the code.
//
// THREADING: OnConnect on the listening server's thread, adoption on the
// adopter's worker, the login check on the command channel's dispatcher
// thread, the rest on the caller's thread.
// A class derived from this one calls StopSenderServer() and then Shutdown()
// first in its destructor, so that no server or channel thread calls a
// virtual of a half-destroyed object.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "vrxclientsdk/VRPClient/LogTally.h"
#include "vrxclientsdk/VRXClient/QkRdpProvider.h"
#include "vrxclientsdk/VRXClient/senderserver/CommandIdentifier.h"
#include "vrxclientsdk/VRXClient/senderserver/ConnectionAdopter.h"
#include "vrxclientsdk/VRXClient/senderserver/LoginAttemptLimiter.h"
#include "vrxclientsdk/VRXClient/senderserver/ReplySenderDiscovery.h"

class MyReplySenderDiscovery;
class MySocketServer;

class SenderServer : public QkRdpProvider, private ConnectionAdopter::Router {
public:
    // The TCP ports, in the order they are listened on.
    static constexpr uint16_t kImagePort = 16120;
    static constexpr uint16_t kCommandPort = 16121;
    static constexpr uint16_t kThirdPort = 16122;
    // The UDP ports of the discovery responder.
    static constexpr uint16_t kFirstAnnouncePort = 11047;
    static constexpr uint16_t kLastAnnouncePort = 11049;
    // How long an image or third connection waits for its command
    // connection, and how long identifying a command connection may take.
    static constexpr int kHoldMs = 2000;
    static constexpr int kIdentifyMs = 3000;
    // How long a refused login's answer has before its connection is shut.
    static constexpr int kAnswerGraceMs = 200;
    // How long after a discovery pass ended a command connection that met
    // it is still held (offered again every 20 ms meanwhile).
    static constexpr int kPassEndedMs = 1000;
    // How many accepted connections may wait for adoption at once, in all
    // and from one address (a receiver opens three).
    static constexpr size_t kMaxWaiting = 16;
    static constexpr size_t kMaxWaitingPerAddress = 4;

    // Asked on the adopter's worker, for a command connection from `peer`
    // (network order): the address of a receiver that a client of the
    // program is logged in to, or logging in to, other than `peer`; 0 when
    // there is none. Must not wait for the facade.
    using LoginHolder = std::function<uint32_t(uint32_t peer)>;

    // Login code types of SetLoginCode.
    enum LoginCodeType { kNoLoginCode = 0, kRandomLoginCode = 1, kGivenLoginCode = 2 };

    SenderServer();
    // Replays input through `replay` (tests give one over a fake injector).
    explicit SenderServer(std::shared_ptr<InputReplay> replay);
    // Stops both servers, then shuts the facade down and closes the third
    // socket.
    ~SenderServer() override;

    // type 0 none, 1 six random digits (kept when already random), 2 the
    // given code; restarts the server when type or code changed and it has
    // been started (StartSenderServer, no StopSenderServer since). Before
    // the first start the code is only kept: the start then has it.
    virtual void SetLoginCode(int type, const char* code);
    // Starts listening and announcing with `record` (null: the stored one).
    // 0, or -6528701 when no port listens, or another negative code. Without
    // a login code nothing listens (logged) and the result is 0.
    virtual int StartSenderServer(const ReplySenderDiscovery::AnnounceType* record);
    // Whether the servers listen and announce now.
    bool IsListening();
    virtual void StopSenderServer();
    virtual void RestartSenderServer();
    // Sets the question of SetLoginHolder's type (null: this object's own
    // login alone counts). Call before StartSenderServer.
    void SetLoginHolder(LoginHolder holder);
    // The local address (network order) the servers listen on from their
    // next start; 0, the default, is every address.
    void SetListenAddress(uint32_t ipv4) { m_ListenAddress = ipv4; }
    // Called after every start with the current login code.
    virtual void OnStandby(const char* loginCode);
    // Called when a receiver has logged in to this sender.
    virtual void OnLogin(const in_addr* receiver);
    // The connection a receiver opened on 16122, handed over once; -1 after.
    virtual platform::SocketHandle TakeAuxSocket();
    // Takes a connection accepted on `port` for adoption; this object owns
    // `s`. It does not wait for the peer.
    virtual void OnConnect(platform::SocketHandle s, uint16_t port);

    // The receiver's login event: checks its password against the code.
    int OnLogin(const std::string& password) override;
    // An ordinary login to a receiver ends any receiver's session here.
    int Login(uint32_t ipv4, const char* name, const char* password) override;

    // The current login code (empty: none).
    std::string GetLoginCode();
    // Adoption state of the receiver being connected.
    bool CommandConnectedForTest() const { return m_CmdConnected.load(); }
    bool ImageConnectedForTest() const { return m_IBConnected.load(); }
    // Connections that wait for adoption or are being adopted.
    size_t WaitingForTest() { return m_Identifier.Waiting() + m_Adopter.Waiting(); }
    // Connections identified or not to be identified that wait for adoption.
    size_t AdoptingForTest() { return m_Adopter.Waiting(); }

    // A fresh code of six digits, uniform over 000000-999999, from the
    // system's cryptographic source; empty when that source fails.
    static std::string MakeRandomLoginCode();

    // What the log and the application say while nothing listens for want
    // of a login code.
    static constexpr const char* kNoCodeText = "set a login code to let receivers connect";

protected:
    int OnLoginPassword(const std::string& password);
    // Besides a projection: while the receiver that sent the input is logged
    // in over the current command connection.
    bool MayReplayInput() override;
    // A connection of this sender's own login, or one over which the
    // receiver has logged in.
    bool ActsOnReceiverEvents() override;
    // While the receiver's image connection waits for adoption.
    bool AwaitsReceiverConnection() override;

    ReplySenderDiscovery::AnnounceType m_Announce;
    std::atomic<platform::SocketHandle> m_AuxSocket{platform::kInvalidSocket};

private:
    // ConnectionAdopter::Router, on the adopter's worker.
    bool Route(ConnectionAdopter::Offered& c) override;
    bool Ready(const ConnectionAdopter::Offered& c,
               const std::deque<ConnectionAdopter::Offered>& held) override;
    bool KeepHolding(const ConnectionAdopter::Offered& c,
                     const std::deque<ConnectionAdopter::Offered>& held) override;
    // A command connection's identification ended, on the identifier's
    // thread.
    void OnIdentified(platform::SocketHandle s, uint32_t address, bool spoke);
    void Expired(const ConnectionAdopter::Offered& c) override;

    // Both false when the facade is busy (a logout or a login is being
    // handled): `*s` is then the connection's socket to offer again.
    bool AdoptCommand(platform::SocketHandle* s, uint32_t peer);
    void OnAdoptingCommand(uint32_t peer) override;
    bool AdoptImage(platform::SocketHandle* s);
    // Runs `init` (InitCmdSocket or InitIBSocket, which close what they do
    // not adopt) on `*s`; on kBusy, `*s` becomes a duplicate kept for the
    // next offer. `init`'s result, or kBusy when no duplicate could be made.
    template <typename Init>
    int InitKeepingOnBusy(platform::SocketHandle* s, Init init);
    void AdoptThird(platform::SocketHandle s);
    // Whether the command connection of `address` is adopted and still open.
    bool IsSessionPeer(uint32_t address);
    // Shuts the command connection down once the answer to the event being
    // handled has gone out.
    void CloseCommandAfterAnswer();
    // Stops and releases both servers and the adopter; m_ServerLock held.
    void StopServersLocked();
    // The receiver another client of the program holds or makes a login
    // to, other than `peer`; 0 when none.
    uint32_t LoginElsewhere(uint32_t peer);
    // Whether a command connection that the busy facade did not take is
    // held on: while the facade's discovery pass runs, within its bound.
    bool WaitsForDiscovery();
    // Closes `s`, logging why (an address's refusals after its first in a
    // second only as their count).
    void Refuse(platform::SocketHandle s, uint32_t address, uint16_t port, const char* why);
    // Logs the counts of refusals, or of connections, that were not logged
    // one by one.
    void LogCounts(const std::vector<LogTally::Count>& due, const char* what);

    std::mutex m_ServerLock;  // serialises start and stop, guards the servers
    std::shared_ptr<MySocketServer> m_pSockSvr;
    std::shared_ptr<MyReplySenderDiscovery> m_pReplyDiscovery;
    std::atomic<uint32_t> m_ListenAddress{0};
    std::atomic<bool> m_CmdConnected{false};
    std::atomic<bool> m_IBConnected{false};
    std::atomic<uint32_t> m_ConnectedPeer{0};  // network order
    // When its command connection was adopted (the steady clock's count).
    std::atomic<std::chrono::steady_clock::rep> m_PeerAdoptedAt{0};
    std::atomic<bool> m_ReceiverLoggedIn{false};
    // The command connection the receiver logged in over.
    std::atomic<platform::SocketHandle> m_LoginSocket{platform::kInvalidSocket};
    std::atomic<bool> m_ThirdAdopted{false};  // in the current set
    LoginAttemptLimiter m_Attempts;
    LogTally m_Connects;  // accepted connections, per address
    LogTally m_Refusals;  // refused connections, per address
    ConnectionAdopter m_Adopter{*this, kHoldMs, kMaxWaiting, kMaxWaitingPerAddress};
    CommandIdentifier m_Identifier{kIdentifyMs, kMaxWaiting, kMaxWaitingPerAddress,
                                   [this](platform::SocketHandle s, uint32_t address, bool spoke) {
                                       OnIdentified(s, address, spoke);
                                   }};

    std::mutex m_HolderLock;  // guards m_LoginHolder
    LoginHolder m_LoginHolder;

    std::mutex m_CodeLock;  // guards the code and the record's flag
    std::atomic<int> m_LoginCodeType{kNoLoginCode};
    // StartSenderServer was called and StopSenderServer not since.
    std::atomic<bool> m_Started{false};
    std::string m_LoginCode;
};
