#include "app/features/conference_reply.h"

#include <arpa/inet.h>

#include <list>
#include <utility>

#include "app/features/thumbnail_store.h"
#include "app/receiver/ncc_control.h"
#include "platform/log.h"
#include "platform/socket.h"

namespace pemuapp {
namespace {

constexpr const char* kConferenceReplyArea = "conference";

}  // namespace

std::vector<ConferenceEntry> ParseConferenceReply(const std::string& reply) {
    bool ok = false;
    std::list<NccEntry> list;
    const NccParseResult result = ParseNccReply(reply, &ok, &list);
    if (!result.complete) {
        platform::Log(platform::LogLevel::kWarning, kConferenceReplyArea,
                      "conference reply cut: %s", result.error.c_str());
    }
    std::vector<ConferenceEntry> entries;
    for (const NccEntry& n : list) {
        ConferenceEntry e;
        e.address = htonl(n.id);
        e.dotted = platform::FormatIPv4(e.address);
        e.name = n.name;
        e.thumbnailUrl = n.detail;
        e.state = n.kind;
        e.lockMarker = n.access;
        e.signalLevel = SignalLevelOf(n.firstLevel);
        entries.push_back(std::move(e));
    }
    return entries;
}

int SignalLevelOf(int32_t firstLevel) {
    if (firstLevel <= 0) {
        return 3;  // nothing measured: the tile claims nothing bad
    }
    return firstLevel <= 20 ? 1 : firstLevel <= 40 ? 2 : 3;
}

bool HasThumbnail(const std::string& url) {
    const size_t at = url.find(".jpg");
    return at != std::string::npos && at > 0;
}

std::vector<ThumbnailJob> ThumbnailJobs(const std::vector<ConferenceEntry>& entries,
                                        const ThumbnailStore& store) {
    std::vector<ThumbnailJob> jobs;
    for (size_t i = 0; i < entries.size() && i < kMaxConferenceTiles; ++i) {
        const ConferenceEntry& e = entries[i];
        if (HasThumbnail(e.thumbnailUrl) && !store.BmpPath(e.name).empty()) {
            jobs.push_back({e.thumbnailUrl, e.name});
        }
    }
    return jobs;
}

}  // namespace pemuapp
