#include "vrxclientsdk/VRXClient/input/LockKeySync.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/clock.h"
#include "platform/thread.h"
#include "vrxclientsdk/VRPClient/CmdClient.h"

namespace {

// Key numbers of the lock-key frame.
constexpr uint8_t kNumLock = 0;
constexpr uint8_t kCapsLock = 1;
constexpr uint8_t kScrollLock = 2;

// The process-wide lock-key channel and what was last sent on it.
struct ChannelState {
    std::mutex lock;
    CmdClient* channel = nullptr;
    platform::LockKeyStates lastSent;
};

ChannelState& State() {
    static ChannelState state;
    return state;
}

}  // namespace

LockKeySync::LockKeySync(std::shared_ptr<InputReplay> replay)
    : m_Replay(std::move(replay)), m_WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LockKeySync::~LockKeySync() {
    StopTimer();
}

void LockKeySync::SetChannel(CmdClient* channel) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().channel = channel;
}

void LockKeySync::ClearChannel(CmdClient* channel) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().channel == channel) {
        State().channel = nullptr;
    }
}

bool LockKeySync::HasChannel() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().channel != nullptr;
}

void LockKeySync::SendLockKeyState() {
    platform::LockKeyStates now;
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().channel || !m_Replay->ReadLockKeys(&now)) {
        return;
    }
    // A frame that cannot be sent is dropped; the state counts as sent.
    State().channel->SendLockKeyState(kNumLock, now.numLock);
    State().channel->SendLockKeyState(kCapsLock, now.capsLock);
    State().channel->SendLockKeyState(kScrollLock, now.scrollLock);
    State().lastSent = now;
}

void LockKeySync::SyncLockKeys() {
    platform::LockKeyStates now;
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().channel || !m_Replay->ReadLockKeys(&now)) {
        return;
    }
    const platform::LockKeyStates& last = State().lastSent;
    if (now.numLock != last.numLock) {
        State().channel->SendLockKeyState(kNumLock, now.numLock);
    }
    if (now.capsLock != last.capsLock) {
        State().channel->SendLockKeyState(kCapsLock, now.capsLock);
    }
    if (now.scrollLock != last.scrollLock) {
        State().channel->SendLockKeyState(kScrollLock, now.scrollLock);
    }
    State().lastSent = now;
}

void LockKeySync::StartTimer() {
    boost::unique_lock<boost::mutex> control(m_ControlLock);
    boost::unique_lock<boost::mutex> lock(m_TimerLock);
    if (m_pTimer) {
        return;
    }
    m_Stop = false;
    // Watched from before the thread starts: no change made after this
    // returns is missed.
    m_Watch = m_StepMs.load() == 0 && m_WakeFd.valid() ? m_Replay->WatchLockKeys() : nullptr;
    // Without a thread the lock keys are still sent at each start; only the
    // following of later changes is lost.
    m_pTimer = platform::StartThread<boost::thread>(
        "lock-keys", [this, watch = m_Watch.get()] { TimerThread(watch); });
}

void LockKeySync::StopTimer() {
    // Held until the old thread is gone, so that a start cannot revive it.
    boost::unique_lock<boost::mutex> control(m_ControlLock);
    std::unique_ptr<boost::thread> timer;
    {
        boost::unique_lock<boost::mutex> lock(m_TimerLock);
        m_Stop = true;
        timer = std::move(m_pTimer);
    }
    m_Wake.notify_all();
    Wake();
    if (timer) {
        timer->join();
    }
    m_Watch.reset();
}

bool LockKeySync::TimerRunning() {
    boost::unique_lock<boost::mutex> lock(m_TimerLock);
    return m_pTimer != nullptr;
}

void LockKeySync::Wake() {
    if (m_WakeFd.valid()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_WakeFd.get(), &one, sizeof one);
    }
}

bool LockKeySync::WatchThread(platform::LockKeyWatch& watch) {
    for (;;) {
        {
            boost::unique_lock<boost::mutex> lock(m_TimerLock);
            if (m_Stop) {
                return true;
            }
        }
        // What the display's library has read already (while it waited for
        // a reply) is no longer on the connection: taken before the wait.
        if (watch.TakeChanges()) {
            ++m_Passes;
            SyncLockKeys();
            continue;
        }
        pollfd fds[2] = {{watch.Fd(), POLLIN, 0}, {m_WakeFd.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, kRestPeriodMs);
        if (ready < 0 && errno != EINTR) {
            return false;  // the timer takes over
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_WakeFd.get(), &count, sizeof count);
        }
        ++m_Passes;
        // A toggle that changed, or now and then at rest, is read again.
        if (watch.TakeChanges() || ready == 0) {
            SyncLockKeys();
        }
    }
}

void LockKeySync::TimerThread(platform::LockKeyWatch* watch) {
    // Where the display tells of toggle changes, the thread sleeps until one
    // comes instead of reading the toggles every period.
    if (watch && WatchThread(*watch)) {
        return;
    }
    uint64_t lastSync = platform::NowMs();
    boost::unique_lock<boost::mutex> lock(m_TimerLock);
    while (!m_Stop) {
        const uint64_t since = platform::NowMs() - lastSync;
        int waitMs = since >= kPeriodMs ? 0 : kPeriodMs - static_cast<int>(since);
        if (const int step = m_StepMs.load(); step > 0) {
            waitMs = std::min(waitMs, step);
        }
        if (waitMs > 0) {
            m_Wake.wait_for(lock, boost::chrono::milliseconds(waitMs));
        }
        ++m_Passes;
        if (m_Stop) {
            break;
        }
        const uint64_t now = platform::NowMs();
        if (now - lastSync < static_cast<uint64_t>(kPeriodMs)) {
            continue;  // woken early, or a test's step: not due yet
        }
        lastSync = now;
        lock.unlock();
        SyncLockKeys();
        lock.lock();
    }
}
