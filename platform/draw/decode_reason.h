// How the picture decoders say why they refused a file: the text goes to the
// caller's reason string when the caller asked for one.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/draw/image.h"

namespace platform {

inline void SetReason(std::string* reason, std::string text) {
    if (reason)
        *reason = std::move(text);
}

// Sets the reason and returns no picture.
inline std::unique_ptr<Image> Reject(std::string* reason, std::string text) {
    SetReason(reason, std::move(text));
    return nullptr;
}

}  // namespace platform
