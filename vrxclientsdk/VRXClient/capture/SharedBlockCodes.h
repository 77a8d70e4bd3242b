// The coded forms of the blocks of one delivery, shared by the image
// channels that receive it.
//
// The capture pool hands one captured block to every channel subscribed to
// its capture object, one after another on the capture thread. Channels of
// the same coding and quality code the same rectangles of the same frame to
// the same bytes: the first one to code a rectangle keeps a copy here, and
// the others copy those bytes into their own queues instead of coding the
// rectangle again. Each channel still frames, sends and paces its messages
// itself. The pool clears the store when the next block's delivery begins,
// so an entry never outlives the frame whose pixels it was coded from.
//
// Memory grows to the largest delivery seen and is reused from then on.
//
// THREADING: one delivering thread uses a store at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SharedBlockCodes {
public:
    // What makes two codings of a rectangle give the same bytes.
    struct Key {
        const void* codec = nullptr;      // the coding function (its module and entry)
        const uint8_t* pixels = nullptr;  // the rectangle's first pixel
        uint32_t stride = 0;              // bytes between its rows
        uint32_t format = 0;              // COLOR_FORMAT of the pixels
        int width = 0;
        int height = 0;
        int variant = 0;  // the coding's own setting (JPEG: the quality used)
        bool operator==(const Key&) const = default;
    };

    // Forgets every entry (a new delivery begins). `keep`: whether channels
    // that code a rectangle should store it for channels after them.
    void Begin(bool keep);
    // Whether Store keeps what it is given (more channels follow).
    bool Keeping() const { return m_keep; }
    void SetKeeping(bool keep) { m_keep = keep; }

    // The bytes stored under `key`, or nullptr.
    const uint8_t* Find(const Key& key, size_t* length) const;
    // Keeps a copy of `length` bytes under `key` (only while Keeping();
    // nothing when memory is short: the rectangle is then coded again).
    void Store(const Key& key, const uint8_t* bytes, size_t length);

    // Codings taken from the store since the store was made.
    uint64_t Hits() const { return m_hits; }

private:
    struct Entry {
        Key key;
        size_t offset = 0;
        size_t length = 0;
    };
    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_bytes;
    size_t m_used = 0;
    bool m_keep = false;
    mutable uint64_t m_hits = 0;
};
