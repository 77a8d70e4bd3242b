// One H.264 encoder for a group of image channels: the channels that take
// the same capture object's blocks and code them at the same size, quality
// and key-frame interval with the same module. Each captured picture is
// converted once into the group's kept 4:2:0 picture and coded once; the
// same access units go to every member, which frames, sends and paces them
// on its own encode thread.
//
// Every member is handed each delivery of the capture object in turn; the
// group processes a delivery once (by the pool's delivery serial) and
// converts the picture whole after a delivery that none of its members took.
// At a frame's first block the capture thread waits until the encoder has
// finished the last picture and one member is ready for a new one (nothing
// queued, nothing being sent): the group keeps the pace of its fastest
// member. A member whose queue is full when a new unit comes is behind: its
// queue is dropped and it takes nothing but a key frame from then on; once
// ready it asks for one, and the group codes its next picture as a key frame
// (its kept picture again when no new picture comes within a few picture
// times: a still screen). A member
// starts needing a key frame. Paused members take only the refresh pictures
// they asked for.
//
// THREADING: Feed on the capture thread; Take and Done of a member on its
// channel's encode thread; Join, Leave, WantRefresh, Wake and the getters on
// any thread. The group's own thread opens the encoder and codes every
// picture; the destructor ends and joins it (no member may remain). One lock
// guards the members, their queues and the hand-over of pictures.
#pragma once

#include <atomic>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vrxclientsdk/VRXClient/capture/CaptureClientRecord.h"
#include "vrxclientsdk/VRXClient/capture/FrameBufferBase.h"

class BlockEncoder;
class Logger;

class H264Group : public std::enable_shared_from_this<H264Group> {
public:
    struct Settings {
        int width = 0;  // the picture, both even
        int height = 0;
        int quality = 85;
        int keyFrameIntervalSeconds = 0;  // < 1: key frames only when asked for
        bool fullPictures = false;        // convert every picture whole (tests)
    };

    // One coded picture, shared by the members that queued it.
    struct Unit {
        // Annex-B, coded straight into it: room for the encoder's whole
        // output, never cleared (only the pages pictures fill are touched);
        // `length` of them are used.
        std::unique_ptr<uint8_t[]> bytes;
        size_t length = 0;
        bool idr = false;
        // The picture's record: rectangle, et, refresh, fsn/ftot, bottomUp.
        IMAGE_BLOCK block;
        int holders = 0;  // members that hold it (group lock)
    };

    // A member's queue of units; made by Join.
    class Member {
    public:
        // The front unit, moved out of the queue: it is this member's until
        // Done. Waits up to `waitMs` (-1: until a unit or Wake). Null when
        // none, and once the member left.
        const Unit* Take(int waitMs);
        // Lets go of the unit from Take; the member is ready again.
        void Done();
        // Take returns at once (once) with null.
        void Wake();
        // While paused: the next refresh picture goes to this member.
        void WantRefresh() { m_refreshWanted.store(true); }
        // Units dropped because this member was behind, since it joined.
        uint64_t Dropped() const { return m_dropped.load(); }
        H264Group& Group() { return *m_group; }

        // Queued units at most: one more makes the member behind.
        static constexpr size_t kQueueUnits = 4;

        Member(std::shared_ptr<H264Group> group, std::shared_ptr<CaptureClientState> live);

    private:
        friend class H264Group;
        bool Running() const { return m_live->state.load() == STATUS_RUNNING; }
        bool Ready() const { return Running() && m_count == 0 && !m_current; }
        void DropQueue();  // group lock held

        std::shared_ptr<H264Group> m_group;
        std::shared_ptr<CaptureClientState> m_live;
        // Guarded by the group lock:
        Unit* m_queue[kQueueUnits] = {};
        size_t m_head = 0, m_count = 0;
        Unit* m_current = nullptr;
        bool m_needsKey = true;
        bool m_woken = false;
        bool m_joined = false;
        std::atomic<bool> m_refreshWanted{false};
        std::atomic<uint64_t> m_dropped{0};
    };

    // Takes an encoder that loaded (Load) the module; the group's thread
    // opens it. Call Start once the group is owned by a shared_ptr.
    H264Group(std::unique_ptr<BlockEncoder> encoder, const Settings& settings, Logger* logger);
    ~H264Group();
    H264Group(const H264Group&) = delete;
    H264Group& operator=(const H264Group&) = delete;

    // Starts the group's thread, which opens the encoder first. False when
    // the thread cannot start.
    bool Start();
    // Waits for the encoder's opening: 0, or its error with the argument.
    int WaitOpened(std::string* argument);
    const Settings& GetSettings() const { return m_settings; }

    // A new member for a channel whose capture state is `live`.
    std::shared_ptr<Member> Join(std::shared_ptr<CaptureClientState> live);
    // The member takes nothing more; its queue is dropped (a unit it took
    // stays its own until Done).
    void Leave(Member& member);

    // Capture thread: hands the block that `member` was called with to the
    // group. False when the group cannot code pictures of this block's frame.
    bool Feed(Member& member, const IMAGE_BLOCK& changed);

    // Pictures coded since the start (each once for the whole group).
    uint64_t PicturesCoded() const { return m_pictures.load(); }

    // The whole width x height picture of the frame that `changed` lies in,
    // as the encoder prepares it (BGRA).
    static IMAGE_BLOCK WholePicture(const IMAGE_BLOCK& changed, int width, int height);
    // True when the Annex-B data holds an IDR slice.
    static bool IsIdr(const uint8_t* data, size_t length);

private:
    void Run();
    bool AnyRunning() const;      // lock held
    bool AnyReady() const;        // lock held
    Unit* FreeUnit();             // lock held
    void Distribute(Unit* unit);  // lock held
    void AskKeyWhereReady();      // lock held
    void ConvertChanged(const IMAGE_BLOCK& picture, const IMAGE_BLOCK& changed);

    std::unique_ptr<BlockEncoder> m_encoder;
    const Settings m_settings;
    Logger* m_logger;
    std::unique_ptr<boost::thread> m_thread;

    boost::mutex m_lock;
    boost::condition_variable_any m_changed;
    bool m_stop = false;
    bool m_opened = false;
    int m_openResult = 0;
    std::string m_openArgument;
    std::vector<std::shared_ptr<Member>> m_members;
    std::vector<std::unique_ptr<Unit>> m_units;
    uint64_t m_lastDelivery = 0;
    bool m_keptValid = false;      // the kept picture holds the last picture whole
    bool m_pictureOpen = false;    // the capture thread updates the kept picture
    bool m_pictureWhole = false;   // the open picture was converted whole
    bool m_pictureQueued = false;  // a whole picture waits for the encoder
    bool m_pictureComing = false;  // the capture thread waits to open a new picture
    bool m_encoding = false;       // the encoder codes the kept picture
    bool m_keyRequested = false;
    uint64_t m_keyAskedMs = 0;  // when the group thread saw the key request (0: none)
    IMAGE_BLOCK m_picture;      // the open or queued picture's record
    IMAGE_BLOCK m_lastCoded;    // the record of the picture coded last
    bool m_anyCoded = false;

    // The kept picture (planes and cell map), sized once; the room of a unit.
    size_t m_preparedBytes = 0;
    std::unique_ptr<uint8_t[]> m_kept;
    size_t m_outputBytes = 0;
    std::atomic<uint64_t> m_pictures{0};
};
