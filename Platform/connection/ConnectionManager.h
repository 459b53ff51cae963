#pragma once

#include <cstdint>

namespace fv {

// Statuses of the connection manager, as the program tells them apart.
inline constexpr std::uint32_t kConnectionStatusUnknown = 0x00;   // no status reported
inline constexpr std::uint32_t kConnectionStatusConnected = 0x10; // a connection is up

// Brings up a network connection for the program and answers the connection manager's status. A
// desktop's network needs no bringing up, so the answer is Connected; the variable
// FEEDVOLTA_CONNECTION_STATUS (a number, hexadecimal after "0x") makes it answer that status instead,
// so that the program's handling of every status can be tried.
std::uint32_t EstablishConnection();

} // namespace fv
