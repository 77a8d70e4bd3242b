// The receiver session's moves, as the one table that allows them: every
// pair of states against the expected matrix, and the names the log uses.
#include "app/session/session_state.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pemuapp {
namespace {

using S = SessionState;

// The states in the same order as the matrix columns below, since each row's to[i] is checked
// against kAll[i]; reordering one without the other pairs the wrong cells.
constexpr std::array<S, kSessionStateCount> kAll = {
    S::kIdle,       S::kConnecting, S::kLoggedIn,     S::kStarting,
    S::kProjecting, S::kPaused,     S::kReconnecting, S::kExiting,
};

// Checks every ordered pair of states against the matrix, where 1 means the move is allowed. The
// diagonal is all 0, so no state moves to itself, and the kExiting row is all 0, so nothing leaves
// exiting.
TEST(SessionStateTable, EveryMoveIsAllowedExactlyAsTheMatrixSays) {
    struct Row {
        S from;
        std::array<int, kSessionStateCount> to;
    };
    // clang-format off
    const Row rows[] = {
        //                   idle conn login start proj pause recon exit
        {S::kIdle,          {0,   1,   1,    0,    0,   0,    0,    1}},
        {S::kConnecting,    {1,   0,   1,    0,    0,   0,    0,    1}},
        {S::kLoggedIn,      {1,   1,   0,    1,    1,   0,    1,    1}},
        {S::kStarting,      {1,   0,   1,    0,    1,   0,    1,    1}},
        {S::kProjecting,    {1,   0,   1,    1,    0,   1,    1,    1}},
        {S::kPaused,        {1,   0,   1,    1,    1,   0,    1,    1}},
        {S::kReconnecting,  {1,   0,   1,    0,    1,   1,    0,    1}},
        {S::kExiting,       {0,   0,   0,    0,    0,   0,    0,    0}},
    };
    // clang-format on
    ASSERT_EQ(std::size(rows), kSessionStateCount);
    for (const Row& row : rows) {
        for (size_t i = 0; i < kSessionStateCount; ++i) {
            SCOPED_TRACE(std::string(SessionStateName(row.from)) + " -> " +
                         std::string(SessionStateName(kAll[i])));
            // For example, the kLoggedIn row has 1 in the start column, so LoggedIn -> Starting
            // must be allowed, while Starting -> Connecting has 0 and must be refused.
            EXPECT_EQ(SessionTransitionAllowed(row.from, kAll[i]), row.to[i] == 1);
        }
        // The list of moves says the same as the question.
        size_t allowed = 0;
        // Each cell is 0 or 1, so the sum counts the allowed targets; the kLoggedIn row sums to 6.
        for (int v : row.to) {
            allowed += v;
        }
        EXPECT_EQ(SessionTransitionsFrom(row.from).size(), allowed) << SessionStateName(row.from);
    }
}

// Only logged in, starting, projecting and paused hold a login, and only projecting and paused
// show the screen, so every state that shows the screen also holds the login.
TEST(SessionStateTable, NamesAndTheQuestionsOfTheWindow) {
    const struct {
        S state;
        const char* name;
        bool login, screen;
    } rows[] = {
        {S::kIdle, "idle", false, false},
        {S::kConnecting, "connecting", false, false},
        {S::kLoggedIn, "logged in", true, false},
        {S::kStarting, "starting", true, false},
        {S::kProjecting, "projecting", true, true},
        {S::kPaused, "paused", true, true},
        {S::kReconnecting, "reconnecting", false, false},
        {S::kExiting, "exiting", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SessionStateName(row.state), row.name);
        EXPECT_EQ(HoldsLogin(row.state), row.login) << row.name;
        EXPECT_EQ(ShowsScreen(row.state), row.screen) << row.name;
    }
    // A value outside the enum is named "?" and may move nowhere.
    EXPECT_EQ(SessionStateName(static_cast<S>(99)), "?");
    EXPECT_FALSE(SessionTransitionAllowed(static_cast<S>(99), S::kIdle));
}

}  // namespace
}  // namespace pemuapp
