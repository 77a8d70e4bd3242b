// Fuzz target: what a receiver sends on the command and image connections.
//
// The first byte of the input picks the connection (its lowest bit):
//   0  the command connection: a CmdClient runs on one end of a socket pair
//      with its own network, dispatcher and keep-alive threads, and the rest
//      of the input is what the receiver writes on the other end. The next
//      byte is the answer code of a request the client makes (again after
//      each answer), or of none; the stream is written in parts so that each
//      answer arrives while its request waits, and all of it only after the
//      request went out, as a receiver answers.
//   1  the image connection: the rest is the stream of acknowledgements,
//      read by the connection's frame rules from memory.
//
// Besides "no crash", on the command connection, against the target's own
// reading of the stream (command_stream_model.h): each frame takes exactly
// its bytes off the stream (every frame behind it is read where it begins);
// each request's caller gets what its answer carried (the result byte, the
// values, the capability block written back, 4 of the video duration's 20
// bytes, the forwarded reply without its header); each event's callback
// gets what the event carried, in order, and the acknowledgements go out in
// that order; a code nobody waits for is dropped without its payload; a
// length over its limit ends the connection with EMSGSIZE and nothing
// behind it is handed on; any other end of the stream is a graceful close.
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_order.h"
#include "platform/unique_fd.h"
#include "tests/support/FuzzSupport.h"
#include "tests/vrxclientsdk/VRPClient/fuzz/command_stream_model.h"
#include "tests/vrxclientsdk/VRPClient/fuzz/receiver_end.h"
#include "vrxclientsdk/VRPClient/ByteSource.h"
#include "vrxclientsdk/VRPClient/CmdClient.h"
#include "vrxclientsdk/VRPClient/CmdCodes.h"
#include "vrxclientsdk/VRPClient/CommandReader.h"
#include "vrxclientsdk/VRPClient/ErrorCodes.h"
#include "vrxclientsdk/VRPClient/FrameReader.h"
#include "vrxclientsdk/VRXClient/imagechannel/IBAckFraming.h"
#include "vrxclientsdk/VRXClient/imagechannel/ImageBlockWire.h"

namespace {

using cmdmodel::Frame;
using fuzzsupport::Check;

// Only a fault makes a wait last this long; every wait ends on what it
// waits for.
constexpr int kPatienceMs = 10000;

// The keep-alive step that keeps the client's ROCK out of the stream: a
// pass lasts 30 steps.
constexpr uint32_t kNoKeepAliveMs = 100000000;

ByteString Bytes(const void* data, size_t size) {
    return ByteString(static_cast<const char*>(data), size);
}

std::string Sized(const std::string& s) {
    return std::to_string(s.size()) + ":" + s;
}

// A CmdClient that writes down what each callback got, as
// cmdmodel::Delivered writes what it must get.
class Client final : public CmdClient {
public:
    Client() { SetAliveStepForTest(kNoKeepAliveMs); }
    ~Client() override { ShutdownConnection(); }

    // Waits until `n` callbacks ran.
    bool WaitSeen(size_t n) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs),
                                  [&] { return m_seen.size() >= n; });
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }
    int ErrorAtClose() const { return m_errorAtClose.load(); }
    int Closes() const { return m_closes.load(); }

    int OnLogin(const std::string& code) override {
        Note("login:" + code);
        return CmdClient::OnLogin(code);
    }
    // The play-state callbacks take the command lock, which a request holds
    // while it waits: they are noted and answered as the defaults answer,
    // without waiting for the request.
    int OnStartPlayImage(const ByteString& p) override {
        Note("start:" + p);
        return p.empty() ? 0 : static_cast<uint8_t>(p[0]);
    }
    int OnStopPlayImage(const ByteString& p) override {
        Note("stop:" + p);
        return 1;
    }
    int OnPausePlayImage(const ByteString& p) override {
        Note("pause:" + p);
        return p.empty() ? 0 : static_cast<uint8_t>(p[0]);
    }
    int OnStopVideo(uint8_t reason, const std::string& url, const uint8_t* status) override {
        Note("stopvideo:" + std::to_string(reason) + ":" + Sized(url) + Bytes(status, 4));
        return 1;
    }
    int OnChangeValue(const uint8_t* key, const uint8_t* value) override {
        Note("change:" + Bytes(key, cmd::kKeyField) + Bytes(value, cmd::kKeyField));
        return CmdClient::OnChangeValue(key, value);
    }
    int OnDeviceNotice(const ByteString& p) override {
        Note("notice:" + p);
        return CmdClient::OnDeviceNotice(p);
    }
    int OnRefreshScreen(const ByteString& p) override {
        Note("refresh:" + p);
        return CmdClient::OnRefreshScreen(p);
    }
    int OnRelayCommand(const ByteString& p) override {
        Note("relay:" + p);
        return CmdClient::OnRelayCommand(p);
    }
    int OnKeyboardCommand(const ByteString& p) override {
        Note("keyboard:" + p);
        return CmdClient::OnKeyboardCommand(p);
    }
    int OnMouseCommand(const ByteString& p) override {
        Note("mouse:" + p);
        return CmdClient::OnMouseCommand(p);
    }
    void OnTouchEvent(int id, int x, int y, int state) override {
        Note("touch:" + std::to_string(id) + ":" + std::to_string(x) + ":" + std::to_string(y) +
             ":" + std::to_string(state));
        CmdClient::OnTouchEvent(id, x, y, state);
    }
    int OnStringInput(const ByteString& p) override {
        Note("string:" + p);
        return CmdClient::OnStringInput(p);
    }
    void OnForwardMessage(uint32_t id, uint32_t size, const uint8_t* data,
                          ByteString& reply) override {
        Note("forward:" + std::to_string(id) + ":" + Sized(Bytes(data, size)));
        reply = "ok";
        CmdClient::OnForwardMessage(id, size, data, reply);
    }
    int OnSidebar(const ByteString& p) override {
        Note("sidebar:" + p);
        return CmdClient::OnSidebar(p);
    }

protected:
    void OnConnectClose() override {
        m_errorAtClose = GetErrorCode();
        ++m_closes;
        CmdClient::OnConnectClose();
    }

private:
    void Note(std::string line) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_seen.push_back(std::move(line));
        }
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_seen;
    std::atomic<int> m_errorAtClose{0};
    std::atomic<int> m_closes{0};
};

// ---------------------------------------------------------------------------
// the requests, by the answer code they wait for

// What a request's caller got: the result and the values handed back.
struct Outcome {
    int rc = 0;
    ByteString values;
    bool operator==(const Outcome&) const = default;
};

// The capability block written back from its record.
ByteString WriteCapabilities(const DeviceCapRecord& r) {
    ByteString out = Bytes(r.head.data(), r.head.size());
    out.push_back(static_cast<char>(r.codings.size()));
    out += Bytes(r.codings.data(), r.codings.size());
    out.push_back(static_cast<char>(r.groupByte));
    out.push_back(static_cast<char>(r.entries.size()));
    for (const auto& entry : r.entries) {
        out += Bytes(entry.data(), entry.size());
    }
    return out + Bytes(r.trailer.data(), r.trailer.size());
}

ByteString Record(const DevAnnounce& r) {
    return Bytes(r.bytes, sizeof r.bytes);
}

const uint8_t* Data(const ByteString& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// An answer whose first byte is the result.
Outcome ByteResult(const ByteString& answer) {
    return {static_cast<uint8_t>(answer[0]), {}};
}

// A 32-bit answer: the value, or `error` for a negative one.
Outcome I32Result(const ByteString& answer, int error) {
    const auto value = static_cast<int32_t>(platform::GetU32BE(answer.data()));
    return {value < 0 ? error : value, {}};
}

struct Request {
    uint8_t code;  // its answer is code + 1
    Outcome (*make)(Client& c);
    Outcome (*expected)(const ByteString& answer);  // from the answer's bytes on the wire
};

const Request kRequests[] = {
    {cmd::kGetDeviceCap,
     [](Client& c) {
         DeviceCapRecord r;
         const int rc = c.GetDeviceCap(&r);
         return Outcome{rc, rc == 0 ? WriteCapabilities(r) : ByteString()};
     },
     [](const ByteString& a) {
         return Outcome{0, a};
     }},
    {cmd::kGetDeviceStatus,
     [](Client& c) {
         uint8_t status[2] = {};
         const int rc = c.GetDeviceStatus(status);
         return Outcome{rc, rc == 0 ? Bytes(status, 2) : ByteString()};
     },
     [](const ByteString& a) {
         return Outcome{0, a};
     }},
    {cmd::kGetKey,
     [](Client& c) {
         uint8_t key[4] = {};
         const int rc = c.GetKey(key);
         return Outcome{rc, rc == 0 ? Bytes(key, 4) : ByteString()};
     },
     [](const ByteString& a) {
         return Outcome{0, a};
     }},
    {cmd::kConnectToDeviceThruIP,
     [](Client& c) {
         DevAnnounce r{};
         const int rc = c.ConnectToDeviceThruIP(&r);
         return Outcome{
             rc, rc == 0 ? Record(r) + std::to_string(c.GetDeviceProtocolVersion()) : ByteString()};
     },
     [](const ByteString& a) {
         // The record in host order; a socket pair has no peer address.
         DevAnnounce r{};
         std::memcpy(r.bytes, a.data(), sizeof r.bytes);
         DevAnnounceToHost(r);
         r.SetIPv4(0);
         return Outcome{0, Record(r) + std::to_string(r.GetProtocolVersion())};
     }},
    {cmd::kLogin,
     [](Client& c) {
         return Outcome{c.Login("user", "secret"), {}};
     },
     ByteResult},
    {cmd::kLoginEx,
     [](Client& c) {
         return Outcome{c.LoginEx("user", "secret", 1, 2, 3, 0, 0x129, "PRODUCT"), {}};
     },
     ByteResult},
    {cmd::kSupervisorLogin,
     [](Client& c) {
         return Outcome{c.SupervisorLogin("secret"), {}};
     },
     ByteResult},
    {cmd::kStartPlayImage,
     [](Client& c) {
         return Outcome{c.StartPlayImage(1), {}};
     },
     ByteResult},
    {cmd::kStartPlayAckImage,
     [](Client& c) {
         return Outcome{c.StartPlayAckImage(1), {}};
     },
     ByteResult},
    {cmd::kStopPlayImage,
     [](Client& c) {
         return Outcome{c.StopPlayImage(1, true), {}};
     },
     ByteResult},
    {cmd::kPausePlayImage,
     [](Client& c) {
         return Outcome{c.PausePlayImage(1), {}};
     },
     ByteResult},
    {cmd::kCheckNCC,
     [](Client& c) {
         return Outcome{c.CheckNCC(), {}};
     },
     ByteResult},
    {cmd::kSetPreBufTime,
     [](Client& c) {
         return Outcome{c.SetPreBufTime(300, true, false), {}};
     },
     ByteResult},
    {cmd::kChangeValue,
     [](Client& c) {
         return Outcome{c.ChangeValue("key", "value", cmd::kRequestTimeout), {}};
     },
     ByteResult},
    {cmd::kHideScreen,
     [](Client& c) {
         return Outcome{c.HideScreen(1), {}};
     },
     ByteResult},
    {cmd::kClearScreen,
     [](Client& c) {
         return Outcome{c.ClearScreen(1, cmd::kRequestTimeout), {}};
     },
     ByteResult},
    {cmd::kSetVideoVol,
     [](Client& c) {
         return Outcome{c.SetVideoVol(5), {}};
     },
     ByteResult},
    {cmd::kGetValue,
     [](Client& c) {
         std::string value;
         const int rc = c.GetValue("key", &value, cmd::kRequestTimeout);
         return Outcome{rc, value};
     },
     [](const ByteString& a) {
         return Outcome{0, a};
     }},
    {cmd::kTestPort,
     [](Client& c) {
         return Outcome{c.TestPort(80), {}};
     },
     [](const ByteString& a) {
         return Outcome{static_cast<uint8_t>(a[1]), {}};
     }},
    {cmd::kGetVideoPos,
     [](Client& c) {
         return Outcome{c.GetVideoPos(), {}};
     },
     [](const ByteString& a) { return I32Result(a, qkerr::kVideoPosition); }},
    {cmd::kGetVideoDuration,
     [](Client& c) {
         return Outcome{c.GetVideoDuration(), {}};
     },
     [](const ByteString& a) { return I32Result(a, qkerr::kVideoDuration); }},
    {cmd::kGetSenderCount,
     [](Client& c) {
         return Outcome{c.GetSenderCount(), {}};
     },
     [](const ByteString& a) {
         return Outcome{static_cast<int>(std::min<uint32_t>(platform::GetU32BE(a.data()), INT_MAX)),
                        {}};
     }},
    {cmd::kSetFrameBuffer,
     [](Client& c) {
         uint16_t w = 1920, h = 1080;
         uint8_t abpp = 32, cs = 1, cd = 9;
         const int rc = c.SetFrameBuffer(w, h, abpp, cs, false, cd, 0, 0, 0);
         ByteString values(7, '\0');
         platform::PutU16BE(values.data(), w);
         platform::PutU16BE(values.data() + 2, h);
         values[4] = static_cast<char>(abpp);
         values[5] = static_cast<char>(cs);
         values[6] = static_cast<char>(cd);
         return Outcome{rc, values};
     },
     [](const ByteString& a) {
         // status at 6; when 0, width, height, bpp and colour space at 0 to
         // 5 are taken, and the coding at 7 unless it is 0
         const uint8_t* b = Data(a);
         if (b[6] != 0) {
             return Outcome{b[6], ByteString("\x07\x80\x04\x38\x20\x01\x09", 7)};
         }
         ByteString values = a.substr(0, 6) + a.substr(7, 1);
         if (b[7] == 0) {
             values[6] = 9;
         }
         return Outcome{0, values};
     }},
    {cmd::kForwardMessage,
     [](Client& c) {
         ByteString reply = "untouched";
         const int rc = c.ForwardMessage(7, 5, "hello", &reply, false);
         return Outcome{rc, reply};
     },
     [](const ByteString& a) {
         return Outcome{0, a.substr(cmd::kForwardReplyHeader)};
     }},
};

const Request* RequestAnsweredBy(uint8_t answer) {
    for (const Request& r : kRequests) {
        if (cmd::AnswerOf(r.code) == answer) {
            return &r;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

void CommandStream(std::span<const uint8_t> data) {
    if (data.empty()) {
        return;
    }
    const Request* request = RequestAnsweredBy(data[0]);
    const uint8_t answer = request ? cmd::AnswerOf(request->code) : 0;
    const std::span<const uint8_t> stream = data.subspan(1);
    const cmdmodel::Stream model = cmdmodel::Read(stream, answer);

    std::vector<size_t> answerEnds;
    std::vector<Outcome> expectedOutcomes;
    std::vector<std::string> expectedSeen;
    std::vector<uint8_t> expectedAcks;
    for (const Frame& f : model.frames) {
        if (f.kind == Frame::Kind::kAnswer) {
            answerEnds.push_back(f.end);
            expectedOutcomes.push_back(request->expected(f.payload));
        } else if (f.kind == Frame::Kind::kEvent) {
            expectedSeen.push_back(cmdmodel::Delivered(f.code, f.payload));
            if (const uint8_t ack = cmdmodel::AckOf(f.code, f.payload); ack != 0) {
                expectedAcks.push_back(ack);
            }
        }
    }

    int fds[2];
    Check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    ReceiverEnd receiver(fds[1]);
    auto client = std::make_unique<Client>();
    if (client->InitSocket(fds[0], false) != 0) {
        ::close(fds[0]);
        Check(false);
    }

    // The requests: one more than the answers, the last ended by the end of
    // the stream.
    std::vector<Outcome> outcomes;
    std::thread requester;
    if (request) {
        requester = std::thread([&] {
            for (size_t i = 0; i <= answerEnds.size(); ++i) {
                outcomes.push_back(request->make(*client));
            }
        });
    }
    // The client's frames: its requests, and the acknowledgements of events.
    const uint8_t requestCode = request ? request->code : 0;
    auto requestsSent = [&] {
        const std::vector<uint8_t> codes = receiver.Codes();
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), requestCode));
    };
    auto acksSent = [&] {
        std::vector<uint8_t> codes = receiver.Codes();
        std::erase(codes, requestCode);
        return codes;
    };
    size_t written = 0;
    auto writeUpTo = [&](size_t end) {
        receiver.Write(stream.subspan(written, end - written));
        written = end;
    };
    for (size_t i = 0; i < answerEnds.size(); ++i) {
        Check(receiver.WaitUntil([&] { return requestsSent() == i + 1; }, kPatienceMs));
        writeUpTo(answerEnds[i]);
    }
    if (request) {
        Check(receiver.WaitUntil([&] { return requestsSent() == answerEnds.size() + 1; },
                                 kPatienceMs));
    }
    // Every whole frame is handed on and acknowledged before the rest comes:
    // the end of the stream ends the connection, and with it the handing on.
    writeUpTo(model.tail);
    Check(client->WaitSeen(expectedSeen.size()));
    Check(
        receiver.WaitUntil([&] { return acksSent().size() >= expectedAcks.size(); }, kPatienceMs));
    writeUpTo(stream.size());
    receiver.EndOfStream();
    Check(receiver.WaitClosed(kPatienceMs));
    if (requester.joinable()) {
        requester.join();
    }

    Check(client->Closes() == 1);
    Check(client->ErrorAtClose() == (model.broken ? -EMSGSIZE : qkerr::kGracefullyClosed));
    Check(client->Seen() == expectedSeen);
    Check(requestsSent() == answerEnds.size() + (request ? 1 : 0));
    Check(acksSent() == expectedAcks);
    if (request) {
        Check(outcomes.size() == expectedOutcomes.size() + 1);
        for (size_t i = 0; i < expectedOutcomes.size(); ++i) {
            Check(outcomes[i] == expectedOutcomes[i]);
        }
        Check(outcomes.back().rc < 0);
    }
}

void ImageStream(std::span<const uint8_t> stream) {
    FrameReader frames;
    ibwire::SetUpAckFrames(frames);
    BufferSource source(stream);
    ByteString payload;
    for (;;) {
        const FrameReader::Head head = frames.ReadHead(source);
        if (head.kind == FrameReader::Head::Kind::kSkipped) {
            continue;
        }
        // No keep-alive on this connection, and a buffer never waits.
        Check(head.kind == FrameReader::Head::Kind::kCommand ||
              head.kind == FrameReader::Head::Kind::kFailed);
        if (head.kind != FrameReader::Head::Kind::kCommand) {
            return;
        }
        uint8_t code = 0;
        if (FrameReader::ReadCode(source, &code) <= 0) {
            return;
        }
        if (code != ibwire::kAckCode) {
            continue;  // dropped: its bytes are skipped on the way to a prefix
        }
        const size_t before = source.Remaining();
        if (frames.ReadPayload(source, code, payload) <= 0) {
            Check(before < ibwire::kAckPayloadBytes);
            return;
        }
        Check(payload.size() == ibwire::kAckPayloadBytes &&
              before - source.Remaining() == ibwire::kAckPayloadBytes);
        const uint32_t serial = ibwire::AckSerial(payload);
        uint8_t back[4];
        platform::PutU32BE(back, serial);
        Check(std::memcmp(back, payload.data(), sizeof back) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByFirstByte<2>(data, size, {CommandStream, ImageStream});
    return 0;
}
