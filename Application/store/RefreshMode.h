#pragma once

#include <cstdint>

namespace fv {

// How a refresh treats the items a channel already has.
enum class RefreshMode : std::int8_t {
    Default = 0,     // use the program-wide default
    Synchronize = 1, // the list becomes exactly the items of the latest document
    ClearRead = 2,   // read items are dropped, new items go in front
    ClearAll = 3,    // every item not marked to keep is dropped, then the new ones go in front
};

} // namespace fv
