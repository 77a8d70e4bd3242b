// One row of a receiver list: the receiver's name and dotted address.
#pragma once

#include <string>

namespace pemuapp {

struct ReceiverRow {
    std::string name;
    std::string address;
    bool operator==(const ReceiverRow&) const = default;
};

}  // namespace pemuapp
