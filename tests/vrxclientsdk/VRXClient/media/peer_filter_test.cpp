// Which peers the local web server answers, with and without receivers
// allowed: this host always, the allowed receivers while there are any,
// nobody else ever.
#include "vrxclientsdk/VRXClient/media/harnwick/PeerFilter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// inet_addr gives the address in network byte order, so every value compared here, whether peer,
// local, own or allowed, has the same form.
uint32_t Ip(const char* text) {
    return ::inet_addr(text);
}

// Each row builds a fresh filter, so allowances never carry over between rows.
TEST(PeerFilterTest, OnlyThisHostAndTheAllowedReceiversAreAnswered) {
    // The host's own interfaces.
    const std::vector<uint32_t> own = {Ip("192.168.5.20"), Ip("10.1.0.7")};
    const struct {
        const char* what;
        std::vector<const char*> allowed;
        const char* peer;
        const char* local;
        bool admitted;
    } rows[] = {
        {"nobody allowed: a LAN host", {}, "192.168.5.31", "192.168.5.20", false},
        {"nobody allowed: a host of another subnet", {}, "10.1.0.9", "192.168.5.20", false},
        {"nobody allowed: loopback", {}, "127.0.0.1", "127.0.0.1", true},
        {"nobody allowed: the address it came in on", {}, "192.168.5.20", "192.168.5.20", true},
        {"nobody allowed: another own address", {}, "10.1.0.7", "192.168.5.20", true},
        {"nobody allowed: no address", {}, "0.0.0.0", "192.168.5.20", false},
        {"a receiver allowed: the receiver",
         {"192.168.5.31"},
         "192.168.5.31",
         "192.168.5.20",
         true},
        {"a receiver allowed: another LAN host",
         {"192.168.5.31"},
         "192.168.5.32",
         "192.168.5.20",
         false},
        {"a receiver allowed: loopback", {"192.168.5.31"}, "127.0.0.1", "127.0.0.1", true},
        {"a receiver allowed: an own address", {"192.168.5.31"}, "10.1.0.7", "192.168.5.20", true},
        {"two allowed: the second", {"192.168.5.31", "10.1.0.9"}, "10.1.0.9", "10.1.0.7", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PeerFilter filter([&own] { return own; });
        for (const char* a : row.allowed) {
            filter.Allow(Ip(a));
        }
        EXPECT_EQ(filter.Admits(Ip(row.peer), Ip(row.local)), row.admitted);
    }
}

TEST(PeerFilterTest, AnAddressAllowedTwiceStaysUntilBothAllowancesAreWithdrawn) {
    // No own addresses at all, so only loopback and allowed peers could pass.
    PeerFilter filter([] { return std::vector<uint32_t>{}; });
    const uint32_t receiver = Ip("192.168.5.31");
    const uint32_t local = Ip("192.168.5.20");
    // Allowances are counted per address: two Allow calls need two Withdraw calls before the
    // address is refused.
    filter.Allow(receiver);
    filter.Allow(receiver);
    // Withdraw returns true while it removed an allowance, even though one is still left.
    EXPECT_TRUE(filter.Withdraw(receiver));
    EXPECT_TRUE(filter.Admits(receiver, local));
    EXPECT_TRUE(filter.Withdraw(receiver));
    EXPECT_FALSE(filter.Admits(receiver, local)) << "the list is empty again: nobody but this host";
    // With no allowance left to remove, Withdraw returns false.
    EXPECT_FALSE(filter.Withdraw(receiver));
}

}  // namespace
