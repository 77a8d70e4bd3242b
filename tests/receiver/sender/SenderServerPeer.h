// SenderServerPeer: the receiver's side of sender-server mode. It connects
// from a loopback address of its choice to a sender that listens (command
// 16121, image 16120, third 16122), serves the command connection with the
// simulator's command side (answers, events, acknowledgements) and logs in
// with a code; the image and audio sides read the other two connections.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/receiver/audio/AudioReceiver.h"
#include "tests/receiver/command/CommandReceiver.h"
#include "tests/receiver/image/ImageReceiver.h"

namespace receiver_sim {

class SenderServerPeer {
public:
    struct Config {
        std::string localAddress = "127.0.0.1";   // where the receiver connects from
        std::string senderAddress = "127.0.0.1";  // where the sender listens
        CommandConfig command;                    // the command side's answers
    };

    explicit SenderServerPeer(Config config);
    ~SenderServerPeer();  // closes every connection
    SenderServerPeer(const SenderServerPeer&) = delete;
    SenderServerPeer& operator=(const SenderServerPeer&) = delete;

    // Connects to the command port and serves the connection. 0 or minus
    // the system error.
    int ConnectCommand(uint16_t port = 16121);
    // A plain connection (image 16120, third 16122): its descriptor, kept
    // until the peer goes, or minus the system error.
    int ConnectRaw(uint16_t port);
    // Connects to the image port and serves the connection with the
    // simulator's image side (`options`; its bind address is not used). 0 or
    // minus the system error.
    int ConnectImage(receiver::ImageReceiver::Options options, uint16_t port = 16120);
    // The image side of ConnectImage; null before.
    receiver::ImageReceiver* Image() { return m_image.get(); }
    // Connects to the third port and reads the sender's sound on it with
    // the simulator's audio side (`options`; its address and port are not
    // used). 0 or minus the system error.
    int ConnectAudio(AudioReceiver::Options options, uint16_t port = 16122);
    // The audio side of ConnectAudio; null before.
    AudioReceiver* Audio() { return m_audio.get(); }
    // Serves `fd`, a plain connection to the command port made earlier, as
    // the command connection from now on: a receiver that connected, then
    // stayed silent for a while. False when `fd` is none of its own.
    bool ServeAsCommand(int fd);
    // Sends the login event with `code` (at offset 52 of 80 bytes).
    bool SendLogin(const std::string& code);
    // Login events with each of `codes`, queued together.
    bool SendLogins(const std::vector<std::string>& codes);
    // The result byte of the sender's login acknowledgement, or -1 when none
    // came within `timeoutMs`.
    int WaitLoginResult(int timeoutMs = 5000);
    // Asks the sender to project at `mode` (1 to 4, 0x80 whole screen).
    bool SendStart(uint8_t mode = 0x80);
    // The result bytes of the sender's answers to `event` so far.
    std::vector<int> Answers(uint8_t event);

    // True once the sender closed `fd` (end of stream within `timeoutMs`).
    static bool ClosedBySender(int fd, int timeoutMs = 5000);

    CommandReceiver& Command() { return *m_command; }

private:
    int Connect(uint16_t port);

    Config m_config;
    std::unique_ptr<CommandReceiver> m_command;
    std::unique_ptr<receiver::ImageReceiver> m_image;
    std::unique_ptr<AudioReceiver> m_audio;
    std::vector<int> m_raw;
};

}  // namespace receiver_sim
