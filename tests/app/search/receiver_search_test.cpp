// The receiver search's rules, as tables: which discovery records become
// rows of the receiver list, and what the search page's choice ended with.
// The search itself (its choice, the logins it leads to, the hand-off that
// ends it) runs in the main window's tests, with the window it serves.
#include "app/search/receiver_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tests/vrxclientsdk/VRXClient/facade_test_env.h"
#include "ui/dialogs/dialog_runner.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

TEST(ReceiverSearchTables, ReceiverListKeepsKindSixSixAndLogsTheOthers) {
    testsupport::TempDir dir;
    const std::string logPath = dir.File("list.log");
    Logger log;
    ASSERT_EQ(log.Open(logPath.c_str(), LOG_DEBUG, false), 0);
    auto record = [](const char* name, uint32_t ipv4, uint8_t k1, uint8_t k2) {
        DevAnnounce r;
        std::memcpy(r.bytes + DevAnnounce::kNameOffset, name, std::strlen(name));
        r.SetIPv4(ipv4);
        r.bytes[DevAnnounce::kKindOffset1] = k1;
        r.bytes[DevAnnounce::kKindOffset2] = k2;
        return r;
    };
    const std::vector<DevAnnounce> found = {
        record("Salle \xC3\xA9t\xC3\xA9", facadetest::Ip("10.1.2.3"), 6, 6),
        record("Other kind", facadetest::Ip("10.1.2.4"), 6, 5),
    };
    std::vector<DevAnnounce> records;
    std::vector<ReceiverRow> rows;
    ListReceivers(found, &log, &records, &rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (ReceiverRow{"Salle \xC3\xA9t\xC3\xA9", "10.1.2.3"}));  // UTF-8 kept
    EXPECT_EQ(records.size(), 1u);
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("DeviceDiscover():6,5"), std::string::npos);
}

TEST(ReceiverSearchTables, ReceiverChoiceOutcomes) {
    const struct {
        int result, closeCode, row;
        size_t receivers;
        CandidateOutcome outcome;
    } rows[] = {
        {ui::kIdOk, 0, 0, 1, CandidateOutcome::kChosen},
        {ui::kIdCancel, 0, 1, 2, CandidateOutcome::kChosen},  // added by address
        {ui::kIdOk, 0, -1, 2, CandidateOutcome::kEmptyLogin},
        {ui::kIdOk, 0, 2, 2, CandidateOutcome::kEmptyLogin},  // a row beyond the list
        {ui::kIdCancel, 2, 0, 1, CandidateOutcome::kMinimise},
        {ui::kIdCancel, 0, -1, 0, CandidateOutcome::kNone},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ClassifyReceiverChoice(r.result, r.closeCode, r.row, r.receivers), r.outcome)
            << r.result << " " << r.closeCode << " " << r.row;
    }
}

}  // namespace
}  // namespace pemuapp
