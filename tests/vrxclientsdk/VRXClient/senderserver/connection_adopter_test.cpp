// ConnectionAdopter with a router of the test's own: what a connection whose
// hold ended waits for, when that arrives while it is being offered.
#include "vrxclientsdk/VRXClient/senderserver/ConnectionAdopter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr uint16_t kCommand = 1;
constexpr uint16_t kImage = 2;
constexpr uint32_t kPeer = 0x0100007F;

// Adopts a command connection at once and an image connection only after
// the command connection of its peer; keeps an image connection whose hold
// ended while that command connection is held. Its first look at an expired
// image connection plays the handover of another part: the command
// connection is offered in that very moment, and was no longer counted
// anywhere the router looks.
class HandOverRouter : public ConnectionAdopter::Router {
public:
    ConnectionAdopter* adopter = nullptr;
    int handedOver = -1;  // the command connection's socket
    std::atomic<bool> commandAdopted{false};
    std::atomic<bool> imageAdopted{false};
    std::atomic<bool> imageExpired{false};

    bool Route(ConnectionAdopter::Offered& c) override {
        if (c.port == kImage && !commandAdopted) {
            return false;
        }
        ::close(c.s);
        (c.port == kCommand ? commandAdopted : imageAdopted) = true;
        return true;
    }
    bool Ready(const ConnectionAdopter::Offered&,
               const std::deque<ConnectionAdopter::Offered>&) override {
        return true;
    }
    bool KeepHolding(const ConnectionAdopter::Offered& c,
                     const std::deque<ConnectionAdopter::Offered>& held) override {
        if (handedOver >= 0) {
            EXPECT_TRUE(adopter->Offer(handedOver, kCommand, c.address));
            handedOver = -1;
            return false;
        }
        return std::any_of(held.begin(), held.end(), [&](const ConnectionAdopter::Offered& o) {
            return o.port == kCommand && o.address == c.address;
        });
    }
    void Expired(const ConnectionAdopter::Offered& c) override {
        ::close(c.s);
        imageExpired = c.port == kImage;
    }
};

TEST(ConnectionAdopterTest, AConnectionArrivingWhileAnExpiredOneIsOfferedKeepsIt) {
    int image[2];
    int command[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, image), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, command), 0);
    HandOverRouter router;
    ConnectionAdopter adopter(router, 0, 8, 8);  // every hold ends at once
    router.adopter = &adopter;
    router.handedOver = command[0];
    ASSERT_TRUE(adopter.Start());
    ASSERT_TRUE(adopter.Offer(image[0], kImage, kPeer));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!router.imageAdopted && !router.imageExpired && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    adopter.Stop();
    EXPECT_TRUE(router.commandAdopted);
    EXPECT_TRUE(router.imageAdopted) << "the image connection was not kept for its command";
    EXPECT_FALSE(router.imageExpired);
    for (int s : {image[1], command[1]}) {
        ::close(s);
    }
}

}  // namespace
