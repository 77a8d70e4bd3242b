// What the dialogs take from the user's typing: addresses typed as text,
// the sender's own login code and profile names, as tables.
#include "ui/dialogs/typed_input_rules.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(TypedInputRulesTest, TypedAddresses) {
    struct Row {
        const char* typed;
        AddressCheck check;
        const char* trimmed;
        uint32_t address;
    } rows[] = {
        {"192.168.1.100", AddressCheck::kValid, "192.168.1.100", 0xC0A80164},
        {"  127.0.0.2 ", AddressCheck::kValid, "127.0.0.2", 0x7F000002},
        {"\t10.0.0.7\n", AddressCheck::kValid, "10.0.0.7", 0x0A000007},
        {"010.000.000.007", AddressCheck::kValid, "010.000.000.007", 0x0A000007},
        {"", AddressCheck::kEmpty, "", 0},
        {"   ", AddressCheck::kEmpty, "", 0},
        {"256.1.1.1", AddressCheck::kOutOfRange, "256.1.1.1", 0},
        {"1.1.1.999", AddressCheck::kOutOfRange, "1.1.1.999", 0},
        {"0.0.0.0", AddressCheck::kNotAReceiver, "0.0.0.0", 0},
        {"255.255.255.255", AddressCheck::kNotAReceiver, "255.255.255.255", 0},
        {"receiver.lan", AddressCheck::kNotAnAddress, "receiver.lan", 0},
        {"localhost", AddressCheck::kNotAnAddress, "localhost", 0},
        // Full-width digits, as an input method types them.
        {"\xEF\xBC\x91\xEF\xBC\x99\xEF\xBC\x92.168.1.1", AddressCheck::kNotAnAddress,
         "\xEF\xBC\x91\xEF\xBC\x99\xEF\xBC\x92.168.1.1", 0},
        {"1.2.3", AddressCheck::kNotAnAddress, "1.2.3", 0},
        {"1.2.3.4.5", AddressCheck::kNotAnAddress, "1.2.3.4.5", 0},
        {"1..2.3", AddressCheck::kNotAnAddress, "1..2.3", 0},
        {"1.2.3.", AddressCheck::kNotAnAddress, "1.2.3.", 0},
        {"1234.1.1.1", AddressCheck::kNotAnAddress, "1234.1.1.1", 0},
        {"1.2.3.4 5", AddressCheck::kNotAnAddress, "1.2.3.4 5", 0},
        {"+1.2.3.4", AddressCheck::kNotAnAddress, "+1.2.3.4", 0},
        {"0x7f.0.0.1", AddressCheck::kNotAnAddress, "0x7f.0.0.1", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        const TypedAddress t = CheckTypedAddress(r.typed);
        EXPECT_EQ(t.check, r.check);
        EXPECT_EQ(t.trimmed, r.trimmed);
        EXPECT_EQ(t.address, r.address);
    }
}

TEST(TypedInputRulesTest, OwnLoginCodesAndProfileNames) {
    struct Code {
        const char* code;
        bool valid;
    } codes[] = {
        {"135790", true},
        {"000000", true},
        {"", true},  // no code: receivers need none
        {"12345", false},
        {"1234567", false},
        {"12 456", false},
        {"abcdef", false},
        {"\xC3\xA4"
         "1 b\xE2\x82\xAC"
         "x",
         false},  // six characters, not digits
        {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96", false},
    };
    for (const Code& c : codes) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IsValidOwnLoginCode(c.code), c.valid);
    }
    EXPECT_TRUE(IsUsableProfileName("Hall"));
    EXPECT_TRUE(IsUsableProfileName(" Hall 2 "));
    EXPECT_FALSE(IsUsableProfileName(""));
    EXPECT_FALSE(IsUsableProfileName("   "));
    EXPECT_FALSE(IsUsableProfileName("\t \t"));
}

}  // namespace
}  // namespace ui
