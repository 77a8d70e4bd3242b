// What the receiver's conference reply says: its participants, and the
// thumbnails the tiles fetch for the first four of them.
//
// THREADING: pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pemuapp {

class ThumbnailStore;

inline constexpr size_t kMaxConferenceTiles = 4;

struct ConferenceEntry {
    uint32_t address = 0;  // network order
    std::string dotted;
    std::string name;          // also the thumbnail file's base name
    std::string thumbnailUrl;  // may be empty
    int32_t state = 0;         // 0 idle, 1 projecting, 10 moderated
    // "a" when the sender's position is locked by a code (its content is
    // never sent); empty when it is open.
    std::string lockMarker;
    int signalLevel = 3;  // 1 low, 2 moderate, 3 excellent
    bool operator==(const ConferenceEntry&) const = default;
};

// The entries of a conference reply (the counted list of the NCC reply).
std::vector<ConferenceEntry> ParseConferenceReply(const std::string& reply);
// The tile's signal level of a reply's first level (10 to 60 in tens; 0
// when the receiver measured none): up to 20 low (1), up to 40 moderate
// (2), else excellent (3).
int SignalLevelOf(int32_t firstLevel);
// True when `url` holds ".jpg" after its first character.
bool HasThumbnail(const std::string& url);

struct ThumbnailJob {
    std::string url;
    std::string name;
};

// The thumbnails to fetch: those of the first kMaxConferenceTiles entries
// whose address names a picture and whose name has a file in `store`.
std::vector<ThumbnailJob> ThumbnailJobs(const std::vector<ConferenceEntry>& entries,
                                        const ThumbnailStore& store);

}  // namespace pemuapp
