#include "app/session/session_state.h"

#include <array>

namespace pemuapp {
namespace {

using S = SessionState;

struct Row {
    S from;
    std::span<const S> to;
};

// Each state's moves. Why the less obvious ones are here:
// - idle -> logged in: a login from the receiver list or by a feature, outside
//   the search's loop, or a login the session takes over (a command file's,
//   a receiver's that logged in to the sender server).
// - logged in -> projecting: a start the client reports (the receiver's, or
//   a held start that USB sharing made).
// - logged in -> reconnecting: an image-channel error ended the picture
//   before the connection went; what ran is brought back all the same.
// - projecting/paused -> starting: a new start replaces the running one.
// - reconnecting -> logged in: the receiver is back, nothing to replay.
constexpr S kFromIdle[] = {S::kConnecting, S::kLoggedIn, S::kExiting};
constexpr S kFromConnecting[] = {S::kIdle, S::kLoggedIn, S::kExiting};
constexpr S kFromLoggedIn[] = {S::kIdle,       S::kConnecting,   S::kStarting,
                               S::kProjecting, S::kReconnecting, S::kExiting};
constexpr S kFromStarting[] = {S::kIdle, S::kLoggedIn, S::kProjecting, S::kReconnecting,
                               S::kExiting};
constexpr S kFromProjecting[] = {S::kIdle,   S::kLoggedIn,     S::kStarting,
                                 S::kPaused, S::kReconnecting, S::kExiting};
constexpr S kFromPaused[] = {S::kIdle,       S::kLoggedIn,     S::kStarting,
                             S::kProjecting, S::kReconnecting, S::kExiting};
constexpr S kFromReconnecting[] = {S::kIdle, S::kLoggedIn, S::kProjecting, S::kPaused, S::kExiting};

constexpr std::array<Row, kSessionStateCount> kTable = {{
    {S::kIdle, kFromIdle},
    {S::kConnecting, kFromConnecting},
    {S::kLoggedIn, kFromLoggedIn},
    {S::kStarting, kFromStarting},
    {S::kProjecting, kFromProjecting},
    {S::kPaused, kFromPaused},
    {S::kReconnecting, kFromReconnecting},
    {S::kExiting, {}},
}};

constexpr std::array<std::string_view, kSessionStateCount> kNames = {
    "idle",       "connecting", "logged in",    "starting",
    "projecting", "paused",     "reconnecting", "exiting",
};

}  // namespace

std::string_view SessionStateName(SessionState state) {
    const auto i = static_cast<size_t>(state);
    return i < kNames.size() ? kNames[i] : std::string_view("?");
}

std::span<const SessionState> SessionTransitionsFrom(SessionState from) {
    const auto i = static_cast<size_t>(from);
    return i < kTable.size() ? kTable[i].to : std::span<const SessionState>();
}

bool SessionTransitionAllowed(SessionState from, SessionState to) {
    for (const SessionState s : SessionTransitionsFrom(from)) {
        if (s == to) {
            return true;
        }
    }
    return false;
}

}  // namespace pemuapp
