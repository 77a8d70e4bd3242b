// The tiles' position records from the features' conference information.
#include "app/features/main_window_features.h"
#include "app/mainwnd/main_window.h"

namespace pemuapp {

void MainWindow::TakeConferencePositions() {
    PositionList positions;
    for (const ConferenceEntry& e : m_features->Conference().Entries()) {
        PositionRecord r;
        r.displayName = e.name;
        r.address = e.address;
        r.state = e.state;
        r.thumbnailUrl = e.thumbnailUrl;
        r.nameText = e.name;
        r.lockText = e.lockMarker;
        r.signalLevel = e.signalLevel;
        positions.push_back(std::move(r));
    }
    m_positions = std::move(positions);
    MarkOwnRecords();
}

}  // namespace pemuapp
