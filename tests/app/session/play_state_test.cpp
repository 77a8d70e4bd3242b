// The session's play-state bits of a start position and the message of a
// client error code, as tables.
#include "app/session/play_state.h"

#include <gtest/gtest.h>

#include "app/res/translator.h"

namespace pemuapp {
namespace {

TEST(PlayStateTables, ErrorCodesToMessages) {
    const struct {
        int code;
        uint32_t id;
    } rows[] = {
        {-6528001, 65273}, {-6528202, 65299},
        {-6528323, 65275}, {-6528301, 65272},
        {-6528302, 65400}, {-6528303, 65298},
        {-6528505, 65304}, {-6528305, 65303},
        {-6528316, 65300}, {-6528405, 65306},
        {-6528402, 65330}, {-6528403, 65331},
        {-6528399, 0},     {0, 0},
        {-1, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ErrorMessageStringId(row.code), row.id) << row.code;
    }
    EXPECT_EQ(appres::Translator::LoadString(65272), "Incorrect LOGIN CODE");
}

TEST(PlayStateTables, PositionsToPlayStateBits) {
    const struct {
        int position;
        uint32_t bit;
    } rows[] = {{0, 1u << 18}, {128, 1u << 18}, {1, 1u << 22},
                {2, 1u << 21}, {3, 1u << 20},   {4, 1u << 19}};
    for (const auto& row : rows) {
        EXPECT_EQ(PlayPositionBit(row.position), row.bit) << row.position;
    }
}

}  // namespace
}  // namespace pemuapp
