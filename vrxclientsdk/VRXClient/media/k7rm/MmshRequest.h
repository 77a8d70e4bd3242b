// What a player's request asks of the screen-stream server, judged from the
// bytes it has sent so far.
//
// A request is whole at its blank line ("\r\n\r\n"); the bytes after it are
// no part of it. A whole GET asks to play when it carries "xPlayStrm=1"
// anywhere (any letter case), else for the stream description; any other
// method is refused. A request that, with its blank line, is longer than
// kMaxMmshRequestBytes is not a player's. Pure function; MmshServer acts on
// the answer.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr size_t kMaxMmshRequestBytes = 8 * 1024;

enum class MmshRequest {
    kIncomplete,  // the blank line has not come yet
    kTooLarge,    // longer than kMaxMmshRequestBytes: close
    kNotGet,      // whole, but not a GET: 405
    kDescribe,    // a GET for the stream description
    kPlay,        // a GET that asks to play
};

MmshRequest ClassifyMmshRequest(std::string_view received);
