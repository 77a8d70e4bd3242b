// The IPv4 address entry: its typing and pasting rules as tables, the
// address round trip, and the control in a dialog (typing, clicking into a
// field, the refused number told, the clipboard, disabling, and a dialog's
// own class deriving from it).
#include "platform/controls/ip_address_control.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/controls/control_notices.h"

#include "platform/controls/ip_fields.h"
#include "tests/platform/controls/control_test_support.h"

namespace platform {
namespace {

// Keys spelled inside the typed text: '<' Backspace, '{' Left, '}' Right,
// '~' Delete.
IpFields::Result Feed(IpFields& f, char c) {
    switch (c) {
        case '<':
            return f.Backspace();
        case '~':
            return f.Delete();
        case '{':
            f.Left();
            return {};
        case '}':
            f.Right();
            return {};
        default:
            return f.Type(static_cast<char32_t>(c));
    }
}

TEST(IpFieldsTest, TypingRules) {
    struct Row {
        const char* what;
        const char* keys;
        const char* text;
        int bells;
        std::vector<int> refused;  // the numbers above 255, in order
    } rows[] = {
        {"dots move on", "192.168.1.10", "192.168.1.10", 0, {}},
        {"three digits move on by themselves", "19216811", "192.168.11.0", 0, {}},
        {"a dot right after three digits does not move twice", "192.168.1.1", "192.168.1.1", 0, {}},
        {"above 255 is refused and shows 255", "300", "255.0.0.0", 0, {300}},
        {"255 still fits", "255255", "255.255.0.0", 0, {}},
        {"the refused field stays, selected: the rest goes on", "256.1.1.1", "255.1.1.1", 0, {256}},
        {"a refused field is typed over", "2569", "9.0.0.0", 0, {256}},
        {"a dot in the last field is refused", "1.2.3.4.", "1.2.3.4", 1, {}},
        {"letters are refused", "1a2", "12.0.0.0", 1, {}},
        {"a dot in an empty field does nothing", "1..2", "1.2.0.0", 0, {}},
        {"a fourth digit goes on in the next field", "123{4", "123.4.0.0", 0, {}},
        {"a full last field refuses a fourth digit", "1.2.3.255{}9", "1.2.3.255", 1, {}},
        {"a digit inside a full field is refused", "1.2.3.200{{5", "1.2.3.200", 1, {}},
        {"backspace crosses back to the end", "10.20<<<3", "103.0.0.0", 0, {}},
        {"a field entered by a dot is replaced", "1.2{{{.9", "1.9.0.0", 0, {}},
        {"leading zeros go when the field is left", "007.1", "7.1.0.0", 0, {}},
        {"left and right cross fields", "12.34{{{}}5", "12.255.0.0", 0, {354}},
        {"delete removes after the caret", "12.34{{~", "12.4.0.0", 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        IpFields f;
        int bells = 0;
        std::vector<int> refused;
        for (const char* k = r.keys; *k; ++k) {
            const IpFields::Result result = Feed(f, *k);
            bells += result.bell ? 1 : 0;
            if (result.refused >= 0) {
                refused.push_back(result.refused);
            }
        }
        EXPECT_EQ(f.Text(), r.text);
        EXPECT_EQ(bells, r.bells);
        EXPECT_EQ(refused, r.refused);
    }
}

// An address shown, then a field entered by a click or the keyboard (it is
// selected whole): what is typed replaces the address as it is read.
TEST(IpFieldsTest, TypingOverAnAddressFromTheFieldEntered) {
    struct Row {
        uint32_t shown;
        int field;
        const char* keys;
        const char* text;
    } rows[] = {
        {0, 0, "127.0.0.2", "127.0.0.2"},
        {0, 0, "192.168.1.100", "192.168.1.100"},
        {0x0A010203, 0, "192.168.1.100", "192.168.1.100"},
        {0x7F000006, 0, "127.0.0.2", "127.0.0.2"},
        {0, 0, "1.2", "1.2.0.0"},
        {0x7F000006, 0, "10.1", "10.1.0.6"},
        {0x7F000006, 3, "9", "127.0.0.9"},
        {0x7F000006, 1, "1.1", "127.1.1.6"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        IpFields f;
        f.SetAddress(r.shown);
        f.SelectField(r.field);
        for (const char* k = r.keys; *k; ++k) {
            Feed(f, *k);
        }
        EXPECT_EQ(f.Text(), r.text);
    }
}

// Pasted text: a whole dotted address (blanks around it ignored) fills the
// four fields; anything else is refused and changes nothing.
TEST(IpFieldsTest, PastedAddresses) {
    struct Row {
        const char* pasted;
        std::optional<uint32_t> address;
    } rows[] = {
        {"10.0.0.7", 0x0A000007u},
        {"  192.168.1.100 \n", 0xC0A80164u},
        {"\t255.255.255.0", 0xFFFFFF00u},
        {"010.0.0.7", 0x0A000007u},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"10.0.0", std::nullopt},
        {"10.0.0.7.1", std::nullopt},
        {"10.0.0.256", std::nullopt},
        {"10..0.7", std::nullopt},
        {"1000.0.0.7", std::nullopt},
        {"10.0.0.7 x", std::nullopt},
        {"receiver.lan", std::nullopt},
        {"\xEF\xBC\x91.2.3.4", std::nullopt},  // a full-width one
        {"-1.2.3.4", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pasted);
        EXPECT_EQ(IpFields::ParseAddress(r.pasted), r.address);
        IpFields f;
        f.SetAddress(0x7F000006);
        f.SelectField(1);
        const IpFields::Result result = f.Paste(r.pasted);
        EXPECT_EQ(result.changed, r.address.has_value());
        EXPECT_EQ(result.bell, !r.address.has_value());
        EXPECT_EQ(f.Address(), r.address.value_or(0x7F000006u));
    }
    IpFields f;
    f.Paste("1.2.3.4");
    f.Type(U'5');
    EXPECT_EQ(f.Text(), "1.2.3.45") << "the caret ends in the last field";
}

TEST(IpFieldsTest, AddressRoundTripAndBlank) {
    IpFields f;
    EXPECT_TRUE(f.IsBlank());
    EXPECT_EQ(f.Text(), "0.0.0.0");
    f.SetAddress(0xC0A80A01);
    EXPECT_EQ(f.Text(), "192.168.10.1") << "the first field is the most significant byte";
    EXPECT_EQ(f.Address(), 0xC0A80A01u);
    EXPECT_FALSE(f.IsBlank());
    f.SetAddress(0);
    EXPECT_EQ(f.Field(0), "0");
    EXPECT_FALSE(f.IsBlank()) << "zeros are written, not blank";
    f.Clear();
    EXPECT_TRUE(f.IsBlank());
    EXPECT_EQ(f.Address(), 0u);
}

class IpTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ip = Make<IpAddressControl>(1021, Rect::FromXywh(20, 20, 160, 24));
        Pump();
    }
    IpAddressControl* ip = nullptr;
};

TEST_F(IpTest, TypingClickingAndDisabling) {
    ClickOn(*ip, {5, 12});
    Type("10.0.0.300");
    EXPECT_EQ(ip->Text(), "10.0.0.255");
    EXPECT_EQ(ip->Address(), 0x0A0000FFu);
    EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1021, kIpnValueRefused, 300}}))
        << "the refused number is told to the dialog";
    EXPECT_EQ(headless->BellCount(), 0);
    // A click on the third field selects it: typing replaces it.
    ClickOn(*ip, {100, 12});
    EXPECT_EQ(ip->Fields().Current(), 2);
    EXPECT_TRUE(ip->Fields().Selected());
    Type("7");
    EXPECT_EQ(ip->Text(), "10.0.7.255");
    // A click into the first field of "10.0.7.255" and an address typed
    // whole: exactly that address.
    ClickOn(*ip, {5, 12});
    Type("192.168.1.100");
    EXPECT_EQ(ip->Text(), "192.168.1.100");
    // Ctrl+V puts a copied address into all four fields; Ctrl+C copies it.
    headless->SetClipboardText(" 10.1.2.3\n");
    Chord('v');
    EXPECT_EQ(ip->Text(), "10.1.2.3");
    headless->SetClipboardText("not an address");
    Chord('v');
    EXPECT_EQ(ip->Text(), "10.1.2.3");
    EXPECT_EQ(headless->BellCount(), 1);
    Chord('c');
    EXPECT_EQ(headless->ClipboardText(), "10.1.2.3");

    ip->Clear();
    EXPECT_TRUE(ip->IsBlank());
    ip->Enable(false);
    ClickOn(*ip, {5, 12});
    Type("1");
    EXPECT_TRUE(ip->IsBlank()) << "a disabled entry takes no input";
    EXPECT_TRUE(TakeNotices().empty()) << "the entry itself tells nothing";
}

// A dialog's own class: a click tells the dialog (command 1006, as the
// skinned dialogs' address field does) and then does what the entry does.
class NotifyingIpField : public IpAddressControl {
public:
    int64_t OnMessage(WindowId self, const Message& msg) override {
        if (msg.kind == MessageKind::kButtonDown) {
            Message m = Message::Command(1006, 1006);
            Wm().Send(Wm().Parent(self), m);
        }
        return IpAddressControl::OnMessage(self, msg);
    }
};

TEST_F(IpTest, DerivedClassAddsItsHandlingAndKeepsTheBase) {
    ControlOptions o;
    o.id = 1022;
    o.rect = Rect::FromXywh(20, 60, 160, 24);
    NotifyingIpField* field = set->Add(std::make_unique<NotifyingIpField>(), o);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(set->Get<IpAddressControl>(1022), field);
    ClickOn(*field, {150, 12});
    EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1006, 1006, 0}}));
    EXPECT_TRUE(field->HasFocus());
    EXPECT_EQ(field->Fields().Current(), 3);
}

}  // namespace
}  // namespace platform
