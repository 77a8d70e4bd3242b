// The floor of H.264 typing: x264 alone, through the "Vemrin" module's own
// cell entry, coding a replay of the typing scene's pictures with the hints
// the channel gives it (its own conversion of the changed areas and cell
// marks, H264Encoder::PrepareChanged). What a typing frame costs the channel
// beyond the median typing picture is the periodic key frames (the mean
// counts them) and the channel's own work: capture, that conversion,
// framing, the socket, the acknowledgements.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace bench {

struct TypingFloor {
    double medianMs;  // CPU ms of a typing picture, the median
    double meanMs;    // CPU ms of a picture over all, key frames too
};

// Codes `screen` (B, G, R, X rows packed, width x height) as the channel
// does at the start (a refresh at quality 100), then `pictures` typing
// pictures at quality 85: each a glyph more on the scene's three text lines
// (bench/scene_player.cpp), a line cleared when full, only the changed
// areas converted into the kept 4:2:0 picture and only their cells marked;
// every `keyFrameEvery`-th of them (0: none) asked for as a key frame, as
// the channel's key-frame interval asks. With `periodMs` > 0 the pictures
// start that far apart, as the channel's come (x264 then finds less of its
// pictures in the caches than when coding one after another); 0 codes them
// back to back. Returns the CPU milliseconds of this thread a picture spent
// in the module's entry; nothing when the module is absent or fails.
std::optional<TypingFloor> TypingFloorMs(std::vector<uint8_t> screen, int width, int height,
                                         int pictures, double periodMs, int keyFrameEvery);

}  // namespace bench
