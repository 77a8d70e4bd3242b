/*
 * Finds or makes the shared H.264 group for a capture object, module source and settings. A
 * process-wide map of weak pointers, guarded by one lock, holds the groups. Each call sweeps
 * expired entries and returns a live group when one matches. Otherwise it creates an encoder,
 * loads it, starts a new group and stores it.
 */
#include "vrxclientsdk/VRXClient/imagechannel/H264GroupRegistry.h"

#include <algorithm>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>
#include <map>
#include <tuple>

#include "vrxclientsdk/VRPClient/ErrorCodes.h"
#include "vrxclientsdk/VRXClient/imagechannel/BlockEncoder.h"
#include "vrxclientsdk/VRXClient/imagechannel/ImageBlockWire.h"

namespace {

using GroupKey = std::tuple<std::string, const void*, int, int, int, int, bool>;

boost::mutex g_groupsLock;
std::map<GroupKey, std::weak_ptr<H264Group>> g_groups;  // guarded by g_groupsLock

}  // namespace

std::shared_ptr<H264Group> H264GroupRegistry::Get(const std::string& capture,
                                                  EncoderModuleSource& modules,
                                                  const H264Group::Settings& settings,
                                                  Logger* logger, int* error,
                                                  std::string* argument) {
    // Negative key-frame intervals are clamped to 0, so -1 and 0 find the same group.
    const GroupKey key{capture,
                       &modules,
                       settings.width,
                       settings.height,
                       settings.quality,
                       std::max(settings.keyFrameIntervalSeconds, 0),
                       settings.fullPictures};
    // The lock is held through Load and Start, so two channels asking at once share one group.
    boost::lock_guard<boost::mutex> guard(g_groupsLock);
    std::erase_if(g_groups, [](const auto& entry) { return entry.second.expired(); });
    // operator[] inserts an empty entry when the key is absent, which is why each failure path
    // erases the key.
    if (std::shared_ptr<H264Group> running = g_groups[key].lock()) {
        return running;
    }
    std::unique_ptr<BlockEncoder> encoder = BlockEncoder::Create(ibwire::kEncodingH264, modules);
    if (int rc = encoder->Load(logger, argument); rc != 0) {
        *error = rc;
        g_groups.erase(key);
        return nullptr;
    }
    auto group = std::make_shared<H264Group>(std::move(encoder), settings, logger);
    if (!group->Start()) {
        *error = qkerr::kOutOfMemory;
        *argument = "H264Group";
        g_groups.erase(key);
        return nullptr;
    }
    // Only a weak pointer is stored, so the group ends with its last member.
    g_groups[key] = group;
    return group;
}
