// SessionState: where the main receiver session stands, as one value that
// every part of the window asks for (ReceiverSession::State()), and the one
// table of the moves between the states.
//
//   idle          no receiver: the search page shows
//   connecting    the search looks for a receiver and logs in to the chosen one
//   logged in     a receiver session, nothing projected
//   starting      a projection's start request runs
//   projecting    this PC's screen shows on the receiver
//   paused        the projection is paused
//   reconnecting  the connection was lost while projecting; it is being made again
//   exiting       the program ends (no state follows)
//
// A move the table does not hold is refused (the state stays). The client's
// own notices are facts: a start it reports makes the session project from
// any live state.
// Pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pemuapp {

enum class SessionState : uint8_t {
    kIdle,
    kConnecting,
    kLoggedIn,
    kStarting,
    kProjecting,
    kPaused,
    kReconnecting,
    kExiting,
};

inline constexpr size_t kSessionStateCount = 8;

// The state's name ("idle", "logged in", ...); "?" for a value out of range.
std::string_view SessionStateName(SessionState state);

// True when the table allows the move from `from` to `to` (a state to itself
// is no move and is not allowed).
bool SessionTransitionAllowed(SessionState from, SessionState to);

// The states the table lets `from` move to, in the enum's order.
std::span<const SessionState> SessionTransitionsFrom(SessionState from);

// A receiver session holds a login: logged in, starting, projecting or paused.
constexpr bool HoldsLogin(SessionState state) {
    return state == SessionState::kLoggedIn || state == SessionState::kStarting ||
           state == SessionState::kProjecting || state == SessionState::kPaused;
}

// The screen goes to the receiver (or is paused there).
constexpr bool ShowsScreen(SessionState state) {
    return state == SessionState::kProjecting || state == SessionState::kPaused;
}

}  // namespace pemuapp
