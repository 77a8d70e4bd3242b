#include "app/mainwnd/window_shape.h"

#include <algorithm>

namespace pemuapp {

platform::Region MainWindowRegion(bool fourTiles) {
    return platform::Region::FromRect(
        platform::Rect{0, 0, kMainWidth, MainWindowHeight(fourTiles)});
}

int ListPanelRows(int top, int bottom) {
    return std::max(0, (bottom - top - 146) / 20);
}

int ListPanelFirstVisible(int firstVisible, int receivers, int rows) {
    int first = std::max(0, firstVisible);
    if (rows > 0 && receivers >= rows && receivers - first < rows) {
        first = receivers - rows;
    }
    return first;
}

}  // namespace pemuapp
