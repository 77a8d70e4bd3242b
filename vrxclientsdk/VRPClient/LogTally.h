// LogTally: keeps an event that a peer can repeat at will from flooding the
// log. Events are counted per key (a peer's address): the first event of a
// key in each interval is logged in full, those after it in the same
// interval are only counted, and each count goes to the log once its
// interval is over (at the next event of any key, or at Flush).
//
// Beyond kMaxKeys keys at once, the further keys share key 0.
//
// THREADING: any thread; one lock inside.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class LogTally {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxKeys = 256;

    // Events of one key that were only counted in an interval now over.
    struct Count {
        uint32_t key = 0;
        uint64_t events = 0;
        const char* last = "";  // what the last of them was
    };

    explicit LogTally(std::chrono::milliseconds interval = std::chrono::seconds(1));

    // Notes an event of `key`, described by `what` (a text that lives as
    // long as the tally). True: the caller logs it in full. `due` gets the
    // counts whose interval is over, to be logged now.
    bool Note(uint32_t key, const char* what, std::vector<Count>* due,
              Clock::time_point now = Clock::now());
    // Every count not logged yet, its interval over or not.
    std::vector<Count> Flush();

private:
    struct Interval {
        Clock::time_point start;
        uint64_t counted = 0;
        const char* last = "";
    };
    // Moves the counts of intervals over at `now` to `due`; forgets keys
    // with nothing counted.
    void Sweep(Clock::time_point now, std::vector<Count>* due);

    const Clock::duration m_Interval;
    std::mutex m_Lock;
    std::map<uint32_t, Interval> m_Keys;
    Clock::time_point m_NextSweep{};
};
