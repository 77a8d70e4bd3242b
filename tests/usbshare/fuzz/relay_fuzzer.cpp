// Fuzz target: the threads that carry one shared device's USB/IP traffic,
// over socket pairs that stand in for the receiver's data connection, the
// virtual bus's message socket and vhci-hcd's stream socket.
//
// The first byte of the input picks the path (its value modulo 2); the rest
// is records of [kind][length (2 bytes, little-endian)][bytes]:
//   0  the device's relay (UsbIpRelay::Run on its own thread): an even kind
//      is one request message from the bus, an odd kind the next bytes from
//      the receiver, so the fuzzer chooses where the receiver's stream is
//      cut (reply headers and bodies split anywhere); the receiver closes
//      the connection after the last record, or, when one or two bytes
//      follow it, the device's forwarding is told to stop instead;
//   1  vhci-hcd's pump (VhciStreamPump): an even kind is the next bytes of
//      the kernel's stream (big-endian requests back to back, cut anywhere),
//      an odd kind one reply message from the relay.
//
// Each record is written only once the thread has taken everything before it
// and written all it owes, so what the thread reads at each step is fixed by
// the input. Besides "no crash": what comes out of each side is exactly what
// the message rules give for the whole messages in the order they were sent,
// byte for byte: each request and each matched reply once, a split message
// the same as a whole one, nothing of a message that was cut or refused, and
// on the way out a -108 completion for each request still open. A request or
// reply that breaks the rules ends the thread at once; the relay tells the
// bus that its port goes exactly once; the pump shuts both sides down. Every
// thread is joined and every socket closed at the end of each input.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <span>
#include <thread>
#include <vector>

#include "tests/support/FuzzSupport.h"
#include "usbshare/StopSignal.h"
#include "usbshare/UsbIpHeader.h"
#include "usbshare/UsbIpMessageRules.h"
#include "usbshare/UsbIpRelay.h"
#include "usbshare/UsbIpRequestTracker.h"
#include "usbshare/UsbReportFilter.h"
#include "usbshare/VhciStreamPump.h"
#include "usbshare/VhciTranslate.h"
#include "usbshare/VirtualUsbBus.h"
#include "usbshare/ZAMPDevice.h"
#include "usbshare/ZampLinkState.h"

namespace {

using fuzzsupport::Check;
using Bytes = std::vector<uint8_t>;

constexpr int kPort = 3;
// Messages the bus may hold unread: a message socket takes only about ten.
constexpr size_t kMaxQueuedMessages = 8;
// A step that takes longer has hung: the thread neither took its input nor
// ended.
constexpr auto kStepLimit = std::chrono::seconds(5);
// No message the product writes here can be larger than an input.
constexpr size_t kLargestMessage = 64 * 1024;

void Fail(const char* why) {
    std::fprintf(stderr, "relay fuzzer: %s\n", why);
    Check(false);
}

// Two connected sockets of `type`, closed at the end of the input.
class SocketPair {
public:
    explicit SocketPair(int type) {
        Check(::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, m_fd) == 0);
        // The product's side never blocks; the test's side is read without
        // waiting.
        for (int fd : m_fd) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    ~SocketPair() {
        ::close(m_fd[0]);
        ::close(m_fd[1]);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    int Test() const { return m_fd[0]; }
    int Product() const { return m_fd[1]; }

private:
    int m_fd[2] = {-1, -1};
};

// Bytes that `fd` holds unread (on a message socket, of all its messages).
size_t Unread(int fd) {
    int n = 0;
    Check(::ioctl(fd, FIONREAD, &n) == 0);
    return static_cast<size_t>(n);
}

void WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        Check(n > 0);
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
}

void SendMessage(int fd, std::span<const uint8_t> bytes) {
    Check(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(bytes.size()));
}

// What the product wrote on its two sides, as read from the test's ends: a
// stream and a message socket.
class Written {
public:
    Written(int streamFd, int messageFd) : m_streamFd(streamFd), m_messageFd(messageFd) {}

    Bytes stream;
    std::vector<Bytes> messages;
    bool streamEnded = false;  // the product shut its side down
    bool messagesEnded = false;

    // Takes everything waiting on either side, without blocking.
    void Drain() {
        uint8_t buffer[4096];
        ssize_t n;
        while ((n = ::recv(m_streamFd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            stream.insert(stream.end(), buffer, buffer + n);
        }
        streamEnded = streamEnded || n == 0;
        for (;;) {
            Bytes message(kLargestMessage);
            n = ::recv(m_messageFd, message.data(), message.size(), MSG_DONTWAIT | MSG_TRUNC);
            if (n <= 0) {
                // The product never sends an empty message: 0 is the end.
                messagesEnded = messagesEnded || n == 0;
                return;
            }
            Check(static_cast<size_t>(n) <= message.size());
            message.resize(static_cast<size_t>(n));
            messages.push_back(std::move(message));
        }
    }

    // What came so far must begin what is owed (a wrong or extra byte fails
    // at once, not when the step times out); true once all of it came.
    bool CaughtUp(const Bytes& owedStream, const std::vector<Bytes>& owedMessages) const {
        if (!StartsWith(owedStream, stream)) {
            Fail("the stream side got other bytes");
        }
        if (!StartsWith(owedMessages, messages)) {
            Fail("the message side got other messages");
        }
        return stream.size() == owedStream.size() && messages.size() == owedMessages.size();
    }

private:
    template <typename T>
    static bool StartsWith(const std::vector<T>& whole, const std::vector<T>& part) {
        return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
    }

    int m_streamFd;
    int m_messageFd;
};

// Waits, taking what the product writes meanwhile, until `settled` holds.
template <typename Drain, typename Settled>
void WaitUntil(Drain drain, Settled settled, const int* fds, size_t count) {
    const auto limit = std::chrono::steady_clock::now() + kStepLimit;
    for (int round = 0;; ++round) {
        drain();
        if (settled()) {
            return;
        }
        if (std::chrono::steady_clock::now() > limit) {
            Fail("a step did not settle: the thread neither took its input nor ended");
        }
        if (round < 1000) {
            sched_yield();  // the thread is usually a few microseconds away
            continue;
        }
        pollfd p[3];
        for (size_t i = 0; i < count; ++i) {
            p[i] = {fds[i], POLLIN, 0};
        }
        ::poll(p, count, 1);
    }
}

struct Record {
    uint8_t kind;
    std::span<const uint8_t> bytes;
};

// The records of `data`; `*tail` (when given) is the count of bytes after
// the last one (0 to 2).
std::vector<Record> Records(std::span<const uint8_t> data, size_t* tail = nullptr) {
    std::vector<Record> records;
    while (data.size() >= 3) {
        const size_t length = std::min<size_t>(data[1] | (data[2] << 8), data.size() - 3);
        records.push_back({data[0], data.subspan(3, length)});
        data = data.subspan(3 + length);
    }
    if (tail) {
        *tail = data.size();
    }
    return records;
}

// ---------------------------------------------------------------------------
// The relay.

// The bus as the relay sees it: only its message socket and the detach.
class TestBusHandle final : public usbip::VirtualUsbBusHandle {
public:
    explicit TestBusHandle(int fd) : m_fd(fd) {}
    bool GetPortsStatus(usbip::PortTable*) override { return false; }
    int PlugIn(const usbip::PlugInRecord&) override { return -1; }
    int StartDetach(int port) override {
        m_detached.push_back(port);
        return 0;
    }
    int Unplug(int) override { return -1; }
    int Fd() const override { return m_fd; }

    std::vector<int> m_detached;  // read once the relay's thread is joined

private:
    int m_fd;
};

// What the relay must do with whole messages: the message rules applied in
// the order in which its loop meets them (one bus request, then one whole
// reply from the receiver, again and again), waiting where its input runs
// out.
class RelayModel {
public:
    std::deque<Bytes> busQueue;  // requests the relay has not read yet
    Bytes toReceiver;
    std::vector<Bytes> toBus;
    bool ended = false;

    void Bus(std::span<const uint8_t> message) {
        busQueue.emplace_back(message.begin(), message.end());
    }
    void Receiver(std::span<const uint8_t> bytes) {
        m_stream.insert(m_stream.end(), bytes.begin(), bytes.end());
    }
    // The receiver's connection ends.
    void Close() {
        m_closed = true;
        Settle();
    }
    // The device's forwarding is told to stop: a reply half read is dropped.
    void Stop() {
        if (!ended) {
            m_inReply = false;
            End(false);
        }
    }

    // Runs the relay's loop until it waits for input or ends.
    void Settle() {
        while (!ended) {
            if (m_inReply) {
                if (!ContinueReply()) {
                    return;
                }
                continue;
            }
            const bool busReady = !busQueue.empty();
            const bool receiverReady = !m_stream.empty() || m_closed;
            if (!busReady && !receiverReady) {
                return;
            }
            if (busReady) {
                TakeRequest();
            }
            if (receiverReady && !ended) {
                m_inReply = true;
                m_header.clear();
            }
        }
    }

private:
    void End(bool busFailed) {
        ended = true;
        if (!busFailed) {
            for (const usbip::UsbIpHeader& h : m_tracker.CompleteAll()) {
                const auto bytes = h.Encode();
                toBus.emplace_back(bytes.begin(), bytes.end());
            }
        }
    }

    void TakeRequest() {
        Bytes request = std::move(busQueue.front());
        busQueue.pop_front();
        if (request.empty()) {
            End(true);  // the bus has nothing more: its side failed
            return;
        }
        usbip::UsbIpHeader h;
        if (usbip::AcceptRequest(request, m_tracker, &h) != usbip::RequestVerdict::kSend) {
            End(false);
            return;
        }
        toReceiver.insert(toReceiver.end(), request.begin(), request.end());
    }

    // Takes the reply's bytes that have come; true once it is whole.
    bool ContinueReply() {
        if (m_header.size() < usbip::kHeaderSize) {
            Take(&m_header, usbip::kHeaderSize);
            if (m_header.size() < usbip::kHeaderSize) {
                return Starved();
            }
            m_route = usbip::RouteReply(std::span<const uint8_t, usbip::kHeaderSize>(m_header),
                                        m_tracker);
            if (m_route.kind == usbip::ReplyRoute::Kind::kRefuse) {
                m_inReply = false;
                End(false);
                return false;
            }
            m_body.clear();
        }
        Take(&m_body, m_route.bodyLength);
        if (m_body.size() < m_route.bodyLength) {
            return Starved();
        }
        m_inReply = false;
        if (m_route.kind == usbip::ReplyRoute::Kind::kForward) {
            m_filter.Filter(m_route.header, m_route.endpoint, m_body);
            Bytes reply = m_header;
            reply.insert(reply.end(), m_body.begin(), m_body.end());
            toBus.push_back(std::move(reply));
        }
        return true;
    }

    bool Starved() {
        if (m_closed) {
            m_inReply = false;
            End(false);
        }
        return false;
    }

    void Take(Bytes* into, size_t want) {
        const size_t n = std::min(want - into->size(), m_stream.size());
        into->insert(into->end(), m_stream.begin(), m_stream.begin() + static_cast<ptrdiff_t>(n));
        m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<ptrdiff_t>(n));
    }

    usbip::UsbIpRequestTracker m_tracker;
    usbip::UsbReportFilter m_filter;
    std::deque<uint8_t> m_stream;  // receiver bytes the relay has not read
    bool m_closed = false;
    bool m_inReply = false;
    Bytes m_header;
    Bytes m_body;
    usbip::ReplyRoute m_route;
};

void Relay(std::span<const uint8_t> data) {
    SocketPair receiver(SOCK_STREAM);
    SocketPair bus(SOCK_SEQPACKET);
    usbip::StopSignal stop;
    usbip::StopSignal done;
    Check(stop.IsValid() && done.IsValid());
    CZAMPDevice device;
    porvane::ZampLinkState link;
    TestBusHandle handle(bus.Product());

    std::thread thread([&] {
        usbip::UsbIpRelay(device, link, receiver.Product(), handle, kPort, stop.Fd()).Run();
        done.Raise();
    });
    auto relayEnded = [&] {
        pollfd p{done.Fd(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };

    RelayModel model;
    Written written(receiver.Test(), bus.Test());  // to the receiver, to the bus
    const int fds[] = {receiver.Test(), bus.Test(), done.Fd()};
    auto drain = [&] { written.Drain(); };
    auto settled = [&] {
        if (!written.CaughtUp(model.toReceiver, model.toBus)) {
            return false;
        }
        if (model.ended) {
            return relayEnded();
        }
        // Everything sent has been read, except bus requests queued behind
        // a reply the relay is still waiting for.
        size_t busUnread = 0;
        for (const Bytes& m : model.busQueue) {
            busUnread += m.size();
        }
        return Unread(receiver.Product()) == 0 && Unread(bus.Product()) == busUnread;
    };

    size_t tail = 0;
    for (const Record& r : Records(data, &tail)) {
        if (model.ended) {
            break;
        }
        if (r.kind % 2 == 0) {
            if (model.busQueue.size() >= kMaxQueuedMessages) {
                continue;
            }
            SendMessage(bus.Test(), r.bytes);
            model.Bus(r.bytes);
        } else {
            WriteAll(receiver.Test(), r.bytes);
            model.Receiver(r.bytes);
        }
        model.Settle();
        WaitUntil(drain, settled, fds, 3);
        if (!model.ended && relayEnded()) {
            Fail("the relay ended while its input was good");
        }
    }
    if (!model.ended && tail > 0) {
        stop.Raise();
        model.Stop();
    } else if (!model.ended) {
        ::shutdown(receiver.Test(), SHUT_WR);
        model.Close();
    }
    WaitUntil(drain, settled, fds, 3);
    thread.join();
    drain();

    Check(written.CaughtUp(model.toReceiver, model.toBus));
    Check(handle.m_detached == std::vector<int>{kPort});
}

// ---------------------------------------------------------------------------
// The pump between vhci-hcd and the relay.

// What the pump must do: each whole kernel request, in the channel's order,
// as one message; each reply from the relay in the kernel's order on its
// stream; nothing more once either breaks the rules.
class PumpModel {
public:
    std::vector<Bytes> toRelay;
    Bytes toKernel;
    bool ended = false;

    void Kernel(std::span<const uint8_t> bytes) {
        m_stream.insert(m_stream.end(), bytes.begin(), bytes.end());
        while (m_stream.size() >= usbip::kHeaderSize) {
            const uint64_t size = usbip::KernelRequestSize(
                std::span<const uint8_t, usbip::kHeaderSize>(m_stream.data(), usbip::kHeaderSize));
            if (size == 0) {
                ended = true;
                return;
            }
            if (m_stream.size() < size) {
                return;
            }
            Bytes request(m_stream.begin(), m_stream.begin() + static_cast<ptrdiff_t>(size));
            m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<ptrdiff_t>(size));
            usbip::RequestFromKernel(request);
            toRelay.push_back(std::move(request));
        }
    }

    void Relay(std::span<const uint8_t> message) {
        Bytes reply(message.begin(), message.end());
        if (reply.empty() || !usbip::ReplyToKernel(reply)) {
            ended = true;
            return;
        }
        toKernel.insert(toKernel.end(), reply.begin(), reply.end());
    }

private:
    Bytes m_stream;
};

void Pump(std::span<const uint8_t> data) {
    SocketPair kernel(SOCK_STREAM);
    SocketPair relay(SOCK_SEQPACKET);
    PumpModel model;
    Written written(kernel.Test(), relay.Test());  // to the kernel, to the relay
    const int fds[] = {kernel.Test(), relay.Test()};
    auto drain = [&] { written.Drain(); };
    auto settled = [&] {
        if (!written.CaughtUp(model.toKernel, model.toRelay)) {
            return false;
        }
        if (model.ended) {
            return written.streamEnded && written.messagesEnded;
        }
        return Unread(kernel.Product()) == 0 && Unread(relay.Product()) == 0;
    };
    {
        usbip::VhciStreamPump pump(kernel.Product(), relay.Product());
        pump.Start();
        for (const Record& r : Records(data)) {
            if (model.ended) {
                break;
            }
            if (r.kind % 2 == 0) {
                WriteAll(kernel.Test(), r.bytes);
                model.Kernel(r.bytes);
            } else {
                SendMessage(relay.Test(), r.bytes);
                model.Relay(r.bytes);
            }
            WaitUntil(drain, settled, fds, 2);
            if (!model.ended && (written.streamEnded || written.messagesEnded)) {
                Fail("the pump ended while its input was good");
            }
        }
    }  // stops the pump and joins its thread
    drain();

    Check(written.CaughtUp(model.toKernel, model.toRelay));
    // However it ended, the pump shut both sides down.
    Check(written.streamEnded && written.messagesEnded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByFirstByte<2>(data, size, {Relay, Pump});
    return 0;
}
