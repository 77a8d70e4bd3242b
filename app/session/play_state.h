// The play-state word of the receiver session and the message of a client
// error code. Pure functions.
#pragma once

#include <cstdint>

namespace pemuapp {

// Bits of the play-state word.
inline constexpr uint32_t kPlayBegun = 1u << 31;
inline constexpr uint32_t kPlayStopped = 1u << 23;
inline constexpr uint32_t kPlayPaused = 1u << 17;
inline constexpr uint32_t kPlayMediaBits = (1u << 12) | (1u << 13);
inline constexpr uint32_t kPlayPositionBits = 0x7Fu << 17;  // bits 17..22 (with paused)
inline constexpr uint32_t kPlayWhereBits = 0x1Fu << 18;     // bits 18..22
// The bit of a start position: 0 and 128 full screen (18), 1..4 bits 22..19.
uint32_t PlayPositionBit(int position);

// The message box text of an error code (string id), or 0 when the code
// shows nothing.
uint32_t ErrorMessageStringId(int code);

}  // namespace pemuapp
