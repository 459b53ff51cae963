#pragma once

#include "ChannelRecords.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fv {

// Whether a channel record's address field holds the address whole (1,023 characters). An address that
// does not fit is never cut, which would subscribe another address: the wizard and the command line's
// "add" refuse it, the import of a subscription list skips it and counts it.
inline bool AddressFitsRecord(std::u16string_view address) {
    return address.size() < kUrlCapacity;
}

// Why such an address was refused: "the address is too long (1500 characters, at most 1023)".
inline std::string AddressTooLongText(std::size_t length) {
    return "the address is too long (" + std::to_string(length) + " characters, at most " +
           std::to_string(kUrlCapacity - 1) + ")";
}

} // namespace fv
