#include "vrxclientsdk/VRXClient/media/k7rm/MmshRequest.h"

#include <algorithm>
#include <cctype>

namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

}  // namespace

MmshRequest ClassifyMmshRequest(std::string_view received) {
    const size_t blank = received.find("\r\n\r\n");
    if (blank == std::string_view::npos) {
        return received.size() > kMaxMmshRequestBytes ? MmshRequest::kTooLarge
                                                      : MmshRequest::kIncomplete;
    }
    // Only the request itself counts: what follows its blank line (read in
    // the same piece or not) changes nothing.
    const std::string_view request = received.substr(0, blank + 4);
    if (request.size() > kMaxMmshRequestBytes) {
        return MmshRequest::kTooLarge;
    }
    if (request.substr(0, 4) != "GET ") {
        return MmshRequest::kNotGet;
    }
    return ContainsIgnoringCase(request, "xPlayStrm=1") ? MmshRequest::kPlay
                                                        : MmshRequest::kDescribe;
}
