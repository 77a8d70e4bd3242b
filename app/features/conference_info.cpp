#include "app/features/conference_info.h"

#include <algorithm>
#include <utility>

#include "app/features/feature_host.h"
#include "app/session/session_control.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace pemuapp {
namespace {

constexpr const char* kConferenceInfoArea = "conference";
constexpr char kRequest[] = "GET_CONFERENCE_INFO";

// The length of the UTF-8 character that starts with `lead`.
size_t CharLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

}  // namespace

std::string BuildSetReceiverName(const std::string& name, std::string* sent) {
    std::string cut;
    size_t chars = 0;
    for (size_t i = 0; i < name.size() && chars < kMaxReceiverNameChars;) {
        const size_t n = std::min(CharLength(static_cast<unsigned char>(name[i])), name.size() - i);
        if (cut.size() + n > kMaxReceiverNameBytes) {
            break;
        }
        cut.append(name, i, n);
        i += n;
        ++chars;
    }
    if (sent) {
        *sent = cut;
    }
    std::string count = std::to_string(chars);
    if (count.size() < 2) {
        count.insert(0, "0");
    }
    return "SET_RECVNAME" + count + cut;
}

ConferenceInfo::ConferenceInfo(FeatureHost& host, SessionControl& session,
                               std::string thumbnailFolder)
    : m_host(host), m_session(session), m_thumbnails(std::move(thumbnailFolder)) {}

ConferenceInfo::~ConferenceInfo() {
    WaitForWorkersForTest();
}

void ConferenceInfo::WaitForWorkersForTest() {
    platform::JoinThread(m_requestWorker);
    platform::JoinThread(m_thumbnailWorker);
}

void ConferenceInfo::FetchConferenceInfo() {
    if (m_requestRunning) {
        return;
    }
    platform::JoinThread(m_requestWorker);
    m_requestRunning = true;
    m_requestWorker = platform::StartThread("conference", [this, own = m_host.OwnAddresses()] {
        if (Refresh(own)) {
            m_host.PostCommand(kCmdConferenceUpdated);
        }
        m_requestRunning = false;
    });
    if (!m_requestWorker) {
        m_requestRunning = false;  // asked again at the next refresh
    }
}

bool ConferenceInfo::Refresh(const std::vector<uint32_t>& ownAddresses) {
    VRXClient* client = m_session.ActiveClient();
    if (!client) {
        return false;
    }
    // The reply is binary (it holds zero bytes): the whole answer is kept.
    ByteString reply;
    if (client->ForwardMessage(kConferenceMessageId, sizeof kRequest - 1, kRequest, &reply) < 0 ||
        reply.empty()) {
        platform::Log(platform::LogLevel::kInfo, kConferenceInfoArea,
                      "GetConferenceInfo ZAMP Function end");
        return false;
    }
    std::vector<ConferenceEntry> entries = ParseConferenceReply(reply);
    std::vector<ThumbnailJob> jobs = ThumbnailJobs(entries, m_thumbnails);
    int own = -1;
    for (size_t i = 0; i < entries.size() && i < kMaxConferenceTiles && own < 0; ++i) {
        if (std::find(ownAddresses.begin(), ownAddresses.end(), entries[i].address) !=
            ownAddresses.end()) {
            own = static_cast<int>(i);
        }
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_moreThanTwo = entries.size() >= 3;
    m_entries = std::move(entries);
    m_ownPosition = own;
    for (ThumbnailJob& job : jobs) {
        m_jobs.push_back(std::move(job));
    }
    return true;
}

void ConferenceInfo::OnConferenceUpdated() {
    m_host.SetMainWindowHeight(MoreThanTwo());
    m_host.RefreshTiles(0);
    StartThumbnailWorker();
}

void ConferenceInfo::OnThumbnailsReady() {
    m_host.RefreshTiles(0);
}

std::vector<std::string> ConferenceInfo::CurrentNames() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> names;
    for (const ConferenceEntry& e : m_entries) {
        names.push_back(e.name);
    }
    return names;
}

void ConferenceInfo::StartThumbnailWorker() {
    if (m_thumbnailsRunning) {
        return;
    }
    bool idle = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        idle = m_jobs.empty();
    }
    if (idle) {
        // Nothing to fetch: the thumbnails of those who left go all the same.
        m_thumbnails.KeepOnly(CurrentNames());
        return;
    }
    platform::JoinThread(m_thumbnailWorker);
    m_thumbnailsRunning = true;
    m_thumbnailWorker = platform::StartThread("thumbnails", [this] { RunThumbnailJobs(); });
    if (!m_thumbnailWorker) {
        m_thumbnailsRunning = false;  // the jobs wait for the next start
    }
}

void ConferenceInfo::RunThumbnailJobs() {
    for (;;) {
        ThumbnailJob job;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_jobs.empty()) {
                break;
            }
            job = std::move(m_jobs.front());
            m_jobs.erase(m_jobs.begin());
        }
        m_thumbnails.Fetch(job.url, job.name);
    }
    // The cache holds the current conference's thumbnails only.
    m_thumbnails.KeepOnly(CurrentNames());
    m_host.PostCommand(kCmdThumbnailsReady);
    m_thumbnailsRunning = false;
}

std::string ConferenceInfo::SetDeviceName(const std::string& name) {
    std::string sent;
    const std::string text = BuildSetReceiverName(name, &sent);
    platform::Log(platform::LogLevel::kInfo, kConferenceInfoArea, "SetDeviceName Function");
    if (VRXClient* client = m_session.ActiveClient()) {
        client->ForwardMessageStr(kConferenceMessageId, static_cast<uint32_t>(text.size()),
                                  text.data());
    }
    return sent;
}

std::vector<ConferenceEntry> ConferenceInfo::Entries() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries;
}

bool ConferenceInfo::MoreThanTwo() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_moreThanTwo;
}

int ConferenceInfo::OwnPosition() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ownPosition;
}

}  // namespace pemuapp
