#include "vrxclientsdk/VRXClient/imagechannel/H264Group.h"

#include <algorithm>
#include <boost/chrono.hpp>
#include <cstring>
#include <new>
#include <utility>

#include "platform/clock.h"
#include "platform/thread.h"
#include "vrxclientsdk/VRPClient/Logger.h"
#include "vrxclientsdk/VRXClient/imagechannel/BlockEncoder.h"
#include "vrxclientsdk/VRXClient/imagechannel/H264Encoder.h"

namespace {

// The capture thread looks again this often whether its member still runs.
constexpr int kFeedWaitStepMs = 1;
// A key frame asked for waits this long for a new picture to be coded as
// one; after that the kept picture is coded again (a still screen). Shorter
// than the time between pictures of a moving screen, a rejoining member
// would cost every member an extra picture.
constexpr uint64_t kKeyWaitMs = 50;

size_t KeptBytes(int w, int h) {
    return size_t(w) * static_cast<size_t>(h) * 3 / 2 + H264Encoder::CellBytes(w, h);
}

}  // namespace

// --- member ------------------------------------------------------------------

H264Group::Member::Member(std::shared_ptr<H264Group> group,
                          std::shared_ptr<CaptureClientState> live)
    : m_group(std::move(group)), m_live(std::move(live)) {}

const H264Group::Unit* H264Group::Member::Take(int waitMs) {
    H264Group& g = *m_group;
    boost::mutex::scoped_lock guard(g.m_lock);
    if (m_current) {
        return m_current;  // not given back yet
    }
    if (!m_joined) {
        return nullptr;  // it left: what it queued is dropped
    }
    if (waitMs < 0) {
        while (m_count == 0 && !m_woken) {
            g.m_changed.wait(guard);
        }
    } else if (m_count == 0 && !m_woken && waitMs > 0) {
        g.m_changed.wait_for(guard, boost::chrono::milliseconds(waitMs),
                             [&] { return m_count != 0 || m_woken; });
    }
    if (waitMs != 0) {
        m_woken = false;  // a look without waiting leaves a wake for the wait that follows
    }
    if (m_count == 0) {
        return nullptr;
    }
    m_current = m_queue[m_head];
    m_head = (m_head + 1) % kQueueUnits;
    --m_count;
    return m_current;
}

void H264Group::Member::Done() {
    H264Group& g = *m_group;
    {
        boost::mutex::scoped_lock guard(g.m_lock);
        if (m_current) {
            --m_current->holders;
            m_current = nullptr;
        }
        g.AskKeyWhereReady();
    }
    g.m_changed.notify_all();
}

void H264Group::Member::Wake() {
    {
        boost::mutex::scoped_lock guard(m_group->m_lock);
        m_woken = true;
    }
    m_group->m_changed.notify_all();
}

void H264Group::Member::DropQueue() {
    for (; m_count > 0; --m_count) {
        --m_queue[m_head]->holders;
        m_queue[m_head] = nullptr;
        m_head = (m_head + 1) % kQueueUnits;
        m_dropped.fetch_add(1);
    }
    m_head = 0;
}

// --- group -------------------------------------------------------------------

H264Group::H264Group(std::unique_ptr<BlockEncoder> encoder, const Settings& settings,
                     Logger* logger)
    : m_encoder(std::move(encoder)), m_settings(settings), m_logger(logger) {}

H264Group::~H264Group() {
    {
        boost::mutex::scoped_lock guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread) {
        m_thread->join();
    }
}

bool H264Group::Start() {
    const size_t kept = KeptBytes(m_settings.width, m_settings.height);
    m_outputBytes = size_t(m_settings.width) * static_cast<size_t>(m_settings.height) * 4;
    m_kept.reset(new (std::nothrow) uint8_t[kept]);
    if (!m_kept) {
        return false;
    }
    m_thread = platform::StartThread<boost::thread>("h264-group", [this] { Run(); });
    return m_thread != nullptr;
}

int H264Group::WaitOpened(std::string* argument) {
    boost::mutex::scoped_lock guard(m_lock);
    while (!m_opened) {
        m_changed.wait(guard);
    }
    *argument = m_openArgument;
    return m_openResult;
}

std::shared_ptr<H264Group::Member> H264Group::Join(std::shared_ptr<CaptureClientState> live) {
    auto member = std::make_shared<Member>(shared_from_this(), std::move(live));
    {
        boost::mutex::scoped_lock guard(m_lock);
        member->m_joined = true;
        m_members.push_back(member);
        AskKeyWhereReady();
    }
    m_changed.notify_all();
    return member;
}

void H264Group::Leave(Member& member) {
    {
        boost::mutex::scoped_lock guard(m_lock);
        member.DropQueue();
        member.m_joined = false;
        std::erase_if(m_members,
                      [&](const std::shared_ptr<Member>& m) { return m.get() == &member; });
    }
    m_changed.notify_all();
}

bool H264Group::AnyRunning() const {
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const std::shared_ptr<Member>& m) { return m->Running(); });
}

bool H264Group::AnyReady() const {
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const std::shared_ptr<Member>& m) { return m->Ready(); });
}

void H264Group::AskKeyWhereReady() {
    for (const std::shared_ptr<Member>& m : m_members) {
        if (m->m_needsKey && m->Ready()) {
            m_keyRequested = true;
        }
    }
}

bool H264Group::Feed(Member& member, const IMAGE_BLOCK& changed) {
    const int w = m_settings.width, h = m_settings.height;
    const IMAGE_BLOCK picture = WholePicture(changed, w, h);
    if (changed.y1 >= 0 && m_encoder->PreparedBytes(picture) != KeptBytes(w, h)) {
        return false;
    }
    bool prepareWhole = false;  // a new picture, converted whole
    bool changedOnly = false;   // only what changed is converted
    {
        boost::mutex::scoped_lock guard(m_lock);
        const uint64_t delivery = changed.delivery;
        if (delivery != 0 && delivery <= m_lastDelivery) {
            return true;  // another member handed this delivery over already
        }
        if (delivery != 0 && m_lastDelivery != 0 && delivery != m_lastDelivery + 1) {
            m_keptValid = false;  // a delivery passed the group by: its changes are missing
        }
        if (changed.y1 < 0) {
            m_lastDelivery = delivery;
            return true;  // a notice without pixels
        }
        if (changed.fsn == 1 || !m_pictureOpen) {
            // A new picture once the encoder has the last one and a member
            // wants one; at once when no member runs or this one stops.
            m_pictureOpen = false;
            m_pictureComing = true;  // a key frame asked for meanwhile waits for this picture
            while ((m_encoding || m_pictureQueued || !AnyReady()) && AnyRunning() &&
                   member.m_live->state.load() != STATUS_STOPPED && !m_stop) {
                m_changed.wait_for(guard, boost::chrono::milliseconds(kFeedWaitStepMs));
            }
            m_pictureComing = false;
            if (member.m_live->state.load() == STATUS_STOPPED || m_stop || m_encoding ||
                m_pictureQueued) {
                m_changed.notify_all();
                return true;  // the delivery stays for the next member
            }
            m_pictureOpen = true;
            m_pictureWhole = !m_keptValid || m_settings.fullPictures || changed.refresh;
            prepareWhole = m_pictureWhole;
            m_picture = picture;
            m_picture.bottomUp = changed.bottomUp;
            m_picture.pBits = nullptr;
            m_picture.stride = 0;
            m_picture.frameRows = picture.height;
            m_picture.sourceFormat = picture.colorFormat;
            m_picture.size = static_cast<uint32_t>(size_t(w) * static_cast<size_t>(h) * 4);
            m_picture.sharedCodes = nullptr;
            m_picture.changedAreas = nullptr;
            m_picture.changedAreaCount = 0;
        }
        changedOnly = !m_pictureWhole;
        m_lastDelivery = delivery;
    }
    // Only this thread writes the kept picture, and the encoder reads it only
    // while no picture is open.
    if (prepareWhole) {
        m_encoder->Prepare(picture, m_kept.get());
    } else if (changedOnly) {
        ConvertChanged(picture, changed);
    }
    {
        boost::mutex::scoped_lock guard(m_lock);
        m_picture.refresh |= changed.refresh;
        if (changed.fsn >= changed.ftot) {
            m_pictureOpen = false;
            m_keptValid = true;
            m_pictureQueued = true;
        }
    }
    m_changed.notify_all();
    return true;
}

void H264Group::ConvertChanged(const IMAGE_BLOCK& picture, const IMAGE_BLOCK& changed) {
    bool ok = true;
    if (!changed.changedAreas) {
        ok = m_encoder->PrepareChanged(picture, changed.x1, changed.y1, changed.x2, changed.y2,
                                       m_kept.get());
    } else {
        // Only what changed inside the block, not all the block spans.
        for (uint32_t i = 0; ok && i < changed.changedAreaCount; ++i) {
            const FrameArea& a = changed.changedAreas[i];
            const int x1 = std::max(a.x1, changed.x1), y1 = std::max(a.y1, changed.y1);
            const int x2 = std::min(a.x2, changed.x2), y2 = std::min(a.y2, changed.y2);
            if (x1 <= x2 && y1 <= y2) {
                ok = m_encoder->PrepareChanged(picture, x1, y1, x2, y2, m_kept.get());
            }
        }
    }
    if (!ok) {
        m_encoder->Prepare(picture, m_kept.get());
        boost::mutex::scoped_lock guard(m_lock);
        m_pictureWhole = true;
    }
}

H264Group::Unit* H264Group::FreeUnit() {
    for (const std::unique_ptr<Unit>& u : m_units) {
        if (u->holders == 0) {
            return u.get();
        }
    }
    // Units in use at most: every member's queue and the one it sends.
    try {
        auto unit = std::make_unique<Unit>();
        unit->bytes.reset(new uint8_t[m_outputBytes]);  // not cleared: see Unit
        m_units.push_back(std::move(unit));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_units.back().get();
}

void H264Group::Distribute(Unit* unit) {
    for (const std::shared_ptr<Member>& m : m_members) {
        const int state = m->m_live->state.load();
        if (state == STATUS_STOPPED) {
            continue;
        }
        if (state == STATUS_PAUSED) {
            // Only a refresh it asked for; what it misses it needs a key frame for.
            if (!(unit->block.refresh && unit->idr && m->m_refreshWanted.exchange(false))) {
                m->m_needsKey = true;
                continue;
            }
        }
        if (m->m_count == Member::kQueueUnits) {
            m->DropQueue();  // behind: what it holds refers to nothing it can follow
            m->m_needsKey = true;
        }
        if (m->m_needsKey && !unit->idr) {
            continue;
        }
        m->m_needsKey = false;
        m->m_queue[(m->m_head + m->m_count) % Member::kQueueUnits] = unit;
        ++m->m_count;
        ++unit->holders;
    }
}

void H264Group::Run() {
    std::string argument;
    const int opened =
        m_encoder->Open(m_settings.width, m_settings.height, m_settings.quality, &argument);
    {
        boost::mutex::scoped_lock guard(m_lock);
        m_openResult = opened;
        m_openArgument = argument;
        m_opened = true;
    }
    m_changed.notify_all();
    if (opened != 0) {
        QK_LOG(m_logger, LOG_ERROR, "H264Group: the encoder did not open (%d)", opened);
        return;
    }
    const size_t cellsAt =
        size_t(m_settings.width) * static_cast<size_t>(m_settings.height) * 3 / 2;
    const size_t cellBytes = H264Encoder::CellBytes(m_settings.width, m_settings.height);
    for (;;) {
        IMAGE_BLOCK record;
        bool key = false;
        Unit* unit = nullptr;
        {
            boost::mutex::scoped_lock guard(m_lock);
            for (;;) {
                if (m_stop) {
                    return;
                }
                if (m_pictureQueued) {
                    break;
                }
                if (m_anyCoded && m_keyRequested && m_keptValid && !m_pictureOpen &&
                    !m_pictureComing) {
                    const uint64_t now = platform::NowMs();
                    if (m_keyAskedMs == 0) {
                        m_keyAskedMs = now;
                    }
                    if (now - m_keyAskedMs >= kKeyWaitMs) {
                        break;  // no new picture came: the kept one again
                    }
                    m_changed.wait_for(
                        guard, boost::chrono::milliseconds(kKeyWaitMs - (now - m_keyAskedMs)));
                    continue;
                }
                m_changed.wait(guard);
            }
            if (m_pictureQueued) {
                record = m_picture;
            } else {
                // A member wants a key frame and no new picture came: the
                // kept picture once more, all of it.
                record = m_lastCoded;
                record.refresh = 0;
                std::memset(m_kept.get() + cellsAt, 1, cellBytes);
            }
            record.pBits = m_kept.get();
            key = m_keyRequested;
            m_keyRequested = false;
            m_keyAskedMs = 0;
            m_encoding = true;
            m_pictureQueued = false;
            unit = FreeUnit();
        }
        // Coded straight into the unit that carries the picture. Without a
        // unit nothing is coded: the kept picture's changes stay marked for
        // the next picture, and no member misses one the encoder refers to.
        bool stored = false;
        if (!unit) {
            QK_LOG(m_logger, LOG_ERROR, "H264Group: no memory for a picture");
        } else {
            BlockEncoder::Input in;
            in.prepared = true;
            in.block = &record;
            in.width = m_settings.width;
            in.height = m_settings.height;
            in.quality = m_settings.quality;
            in.keyFrameIntervalSeconds = m_settings.keyFrameIntervalSeconds;
            in.keyFrame = key;
            int codecError = 0;
            const long length =
                m_encoder->Encode(in, unit->bytes.get(), m_outputBytes, &codecError);
            if (length < 0) {
                QK_LOG(m_logger, LOG_ERROR, "H264Group: picture not coded (%d)", codecError);
            } else {
                unit->length = static_cast<size_t>(length);
                unit->idr = IsIdr(unit->bytes.get(), unit->length);
                unit->block = record;
                unit->block.pBits = nullptr;
                stored = true;
            }
        }
        {
            boost::mutex::scoped_lock guard(m_lock);
            if (stored) {
                Distribute(unit);
                m_pictures.fetch_add(1);
            } else if (key) {
                m_keyRequested = true;  // the member still waits for one
            }
            m_lastCoded = record;
            m_anyCoded = true;
            m_encoding = false;
            AskKeyWhereReady();
        }
        m_changed.notify_all();
    }
}

IMAGE_BLOCK H264Group::WholePicture(const IMAGE_BLOCK& changed, int width, int height) {
    IMAGE_BLOCK picture = changed;
    picture.x1 = picture.y1 = 0;
    picture.x2 = width - 1;
    picture.y2 = height - 1;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    picture.colorFormat = COLOR_FORMAT_BGRA;
    return picture;
}

bool H264Group::IsIdr(const uint8_t* p, size_t n) {
    for (size_t i = 0; i + 3 < n; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            const int type = p[i + 3] & 0x1F;
            if (type == 5) {
                return true;
            }
            if (type == 1) {
                return false;  // the first slice is not an IDR slice
            }
            i += 2;
        }
    }
    return false;
}
