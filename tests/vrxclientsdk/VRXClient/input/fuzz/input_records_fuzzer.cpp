// Fuzz target: the input records a receiver sends back, replayed on the PC
// through a recording injector.
//
// The first byte of the input gives the number of displays (1 to 4) and the
// next 8 bytes per display their size (u16 width and height, 1 to 4096 each,
// side by side from the left); display 0 is the primary one. Then come
// records of [kind][length][bytes], the kind modulo 6:
//   0  a keyboard record (absolute axes included), as the facade hands it on;
//   1  a mouse record;     2  a text record (count in host order);
//   3  a touch record (id, x, y, state);
//   4  a projection start on display bytes[0] % 6 (0: the primary desktop);
//   5  a viewport: x, y, width, height from the bytes, kept inside the
//      chosen display (the program sets it from the projection's geometry).
//
// Besides "no crash": the injector never gets a button release without its
// press or a press of a button already down; wheel data are whole notches of
// at most 8; an absolute position stays within the desktop's 0..65536 range;
// typed characters are never beyond U+10FFFF and never more than the
// record's count; a key record gives exactly one key.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/input/fake_input_injector.h"
#include "tests/support/FuzzSupport.h"
#include "vrxclientsdk/VRXClient/AbsolutePointerTracker.h"
#include "vrxclientsdk/VRXClient/input/InputReplay.h"

namespace {

using platform::DisplayRect;
using platform::FakeInputInjector;
using Event = FakeInputInjector::Event;

using fuzzsupport::Check;

struct Buttons {
    uint32_t down, up;
};
constexpr Buttons kButtons[] = {{platform::kMouseLeftDown, platform::kMouseLeftUp},
                                {platform::kMouseRightDown, platform::kMouseRightUp},
                                {platform::kMouseMiddleDown, platform::kMouseMiddleUp}};

// What the injector received since the last look, checked event by event.
class Checker {
public:
    void Take(FakeInputInjector& injector, size_t maxCharacters, size_t keys) {
        const std::vector<Event> events = injector.Events();
        injector.Clear();
        size_t characters = 0, keysSeen = 0;
        for (const Event& e : events) {
            switch (e.kind) {
                case Event::Kind::kMouse:
                    Mouse(e.mouse);
                    break;
                case Event::Kind::kCharacter:
                    ++characters;
                    // A surrogate left alone goes on for the injector to drop.
                    Check(e.character <= 0x10FFFF);
                    break;
                case Event::Kind::kKey:
                    ++keysSeen;
                    break;
                default:
                    break;
            }
        }
        Check(characters <= maxCharacters);
        Check(keysSeen == keys);
    }
    // A projection start forgets the buttons, as the replay does.
    void Restart() { m_pressed = 0; }

private:
    void Mouse(const platform::MouseInput& m) {
        for (size_t i = 0; i < std::size(kButtons); ++i) {
            const uint32_t bit = 1u << i;
            Check(!((m.flags & kButtons[i].down) && (m.flags & kButtons[i].up)));
            if (m.flags & kButtons[i].down) {
                Check(!(m_pressed & bit));
                m_pressed |= bit;
            }
            if (m.flags & kButtons[i].up) {
                Check(m_pressed & bit);
                m_pressed &= ~bit;
            }
        }
        if (m.flags & platform::kMouseWheel) {
            Check(m.wheel != 0 && m.wheel % 120 == 0 && m.wheel >= -960 && m.wheel <= 960);
        }
        if (m.flags & platform::kMouseAbsolute) {
            Check(m.dx >= 0 && m.dx <= 65536 && m.dy >= 0 && m.dy <= 65536);
        } else {
            Check(m.dx >= -128 && m.dx <= 128 && m.dy >= -128 && m.dy <= 128);
        }
    }

    uint32_t m_pressed = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t displays = 1 + data[0] % 4;
    size_t at = 1;
    std::vector<DisplayRect> layout;
    int left = 0;
    for (size_t i = 0; i < displays; ++i) {
        int w = 1024, h = 768;
        if (at + 4 <= size) {
            w = 1 + platform::GetU16LE(data + at) % 4096;
            h = 1 + platform::GetU16LE(data + at + 2) % 4096;
        }
        at += 4;
        layout.push_back({left, 0, w, h});
        left += w;
    }
    // Display 0 is the primary one; 1.. are the desktops, the primary first.
    layout.insert(layout.begin(), DisplayRect{0, 0, layout[0].width, layout[0].height});
    auto injector = std::make_shared<FakeInputInjector>();
    injector->SetDesktop(layout);
    InputReplay replay(injector);
    AbsolutePointerTracker pointer;
    Checker checker;
    DisplayRect chosen = layout[0];

    while (at + 2 <= size) {
        const uint8_t kind = data[at] % 6;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const std::string record(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;
        size_t maxCharacters = 0, keys = 0;
        switch (kind) {
            case 0: {
                // As the facade does: an axis record moves the pointer, and
                // every record is replayed as a key.
                if (const auto position = pointer.Track(record)) {
                    replay.SendMouseMoveAbsolute(position->x, position->y);
                }
                InputReplay::KeyRecord key;
                keys = InputReplay::ParseKeyRecord(record, &key) && key.type == 1 ? 1 : 0;
                replay.InjectKeyEvent(record);
                break;
            }
            case 1:
                replay.InjectMouseEvent(record);
                break;
            case 2:
                if (record.size() >= 2) {
                    uint16_t count = 0;
                    std::memcpy(&count, record.data(), 2);
                    maxCharacters = count;
                }
                replay.SendUnicodeString(record);
                break;
            case 3:
                if (record.size() >= 6) {
                    replay.SetFingerInfo(
                        static_cast<uint8_t>(record[0]), platform::GetU16BE(record.data() + 1),
                        platform::GetU16BE(record.data() + 3), static_cast<uint8_t>(record[5]));
                }
                break;
            case 4: {
                const int screen = record.empty() ? 0 : static_cast<uint8_t>(record[0]) % 6;
                replay.SelectInputDisplay(screen);
                replay.SetViewport({-1, 0, 0, 0});  // the caller sets it again for this display
                pointer.Reset();
                checker.Restart();
                chosen = screen >= 1 && static_cast<size_t>(screen) < layout.size()
                             ? layout[static_cast<size_t>(screen)]
                             : layout[0];
                break;
            }
            default:
                if (record.size() >= 8) {
                    // Inside the chosen display, in its own coordinates.
                    const int x = platform::GetU16LE(record.data()) % chosen.width;
                    const int y = platform::GetU16LE(record.data() + 2) % chosen.height;
                    const int w = 1 + platform::GetU16LE(record.data() + 4) % (chosen.width - x);
                    const int h = 1 + platform::GetU16LE(record.data() + 6) % (chosen.height - y);
                    replay.SetViewport({x, y, w, h});
                }
                break;
        }
        checker.Take(*injector, maxCharacters, keys);
    }
    return 0;
}
