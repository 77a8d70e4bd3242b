// The H.264 groups of the process, keyed by what makes channels share one
// encoder: the capture object they take blocks from, the module source,
// and the group's settings (size, quality, key-frame interval). A group
// lives while a member holds it; the registry only finds running ones.
//
// THREADING: any thread; one lock.
#pragma once

#include <memory>
#include <string>

#include "vrxclientsdk/VRXClient/imagechannel/H264Group.h"

class EncoderModuleSource;
class Logger;

class H264GroupRegistry {
public:
    // The running group of these keys, or a new one (its encoder loaded and
    // opening on its thread). Null with the channel's error in *error and
    // its argument in *argument when the module cannot be loaded or the
    // group cannot start.
    static std::shared_ptr<H264Group> Get(const std::string& capture, EncoderModuleSource& modules,
                                          const H264Group::Settings& settings, Logger* logger,
                                          int* error, std::string* argument);
};
