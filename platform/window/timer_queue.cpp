#include "platform/window/timer_queue.h"

#include <algorithm>

namespace platform {

void TimerQueue::Set(WindowId window, uint32_t timerId, uint32_t intervalMs, uint64_t nowMs) {
    intervalMs = std::max<uint32_t>(intervalMs, 1);
    for (Entry& e : m_entries) {
        if (e.window == window && e.timerId == timerId) {
            e.intervalMs = intervalMs;
            e.dueMs = nowMs + intervalMs;
            e.order = m_nextOrder++;
            e.ticked = false;
            return;
        }
    }
    m_entries.push_back(Entry{window, timerId, intervalMs, nowMs + intervalMs, m_nextOrder++});
}

bool TimerQueue::Kill(WindowId window, uint32_t timerId) {
    return std::erase_if(m_entries, [&](const Entry& e) {
               return e.window == window && e.timerId == timerId;
           }) > 0;
}

void TimerQueue::RemoveWindow(WindowId window) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.window == window; });
}

bool TimerQueue::IsSet(WindowId window, uint32_t timerId) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.window == window && e.timerId == timerId; });
}

TimerQueue::Entry* TimerQueue::FirstDue(uint64_t atMs, bool early) {
    Entry* best = nullptr;
    for (Entry& e : m_entries) {
        const uint64_t slackMs = early ? std::min<uint64_t>(e.intervalMs / 2, kMaxSlackMs) : 0;
        if (e.dueMs > atMs + slackMs || (early && !e.ticked)) {
            continue;
        }
        if (!best || e.dueMs < best->dueMs || (e.dueMs == best->dueMs && e.order < best->order)) {
            best = &e;
        }
    }
    return best;
}

std::optional<TimerQueue::Fired> TimerQueue::TakeDue(uint64_t nowMs) {
    Entry* best = FirstDue(nowMs, false);
    if (best) {
        m_passMs = nowMs;
    } else if (m_passMs) {
        // A timer that fired in this pass is next due a whole interval on,
        // past its slack: each fires once in a pass shorter than half its
        // interval.
        best = FirstDue(*m_passMs, true);
    }
    if (!best) {
        m_passMs.reset();
        return std::nullopt;
    }
    best->dueMs = nowMs + best->intervalMs;
    best->order = m_nextOrder++;
    best->ticked = true;
    return Fired{best->window, best->timerId};
}

std::optional<uint64_t> TimerQueue::NextDue() const {
    std::optional<uint64_t> next;
    for (const Entry& e : m_entries) {
        if (!next || e.dueMs < *next) {
            next = e.dueMs;
        }
    }
    return next;
}

}  // namespace platform
