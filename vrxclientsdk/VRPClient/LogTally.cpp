#include "vrxclientsdk/VRPClient/LogTally.h"

LogTally::LogTally(std::chrono::milliseconds interval) : m_Interval(interval) {}

void LogTally::Sweep(Clock::time_point now, std::vector<Count>* due) {
    for (auto it = m_Keys.begin(); it != m_Keys.end();) {
        Interval& interval = it->second;
        if (now - interval.start < m_Interval) {
            ++it;
            continue;
        }
        if (interval.counted > 0 && due) {
            due->push_back({it->first, interval.counted, interval.last});
        }
        it = m_Keys.erase(it);
    }
}

bool LogTally::Note(uint32_t key, const char* what, std::vector<Count>* due,
                    Clock::time_point now) {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (now >= m_NextSweep) {
        Sweep(now, due);
        m_NextSweep = now + m_Interval;
    }
    auto it = m_Keys.find(key);
    if (it == m_Keys.end() && m_Keys.size() >= kMaxKeys) {
        key = 0;
        it = m_Keys.find(key);
    }
    if (it != m_Keys.end() && now - it->second.start >= m_Interval) {
        // Its interval is over: its count first, then a new interval.
        if (it->second.counted > 0 && due) {
            due->push_back({key, it->second.counted, it->second.last});
        }
        m_Keys.erase(it);
        it = m_Keys.end();
    }
    if (it == m_Keys.end()) {
        m_Keys.emplace(key, Interval{now, 0, what});
        return true;
    }
    ++it->second.counted;
    it->second.last = what;
    return false;
}

std::vector<LogTally::Count> LogTally::Flush() {
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<Count> due;
    for (const auto& [key, interval] : m_Keys) {
        if (interval.counted > 0) {
            due.push_back({key, interval.counted, interval.last});
        }
    }
    m_Keys.clear();
    return due;
}
