#pragma once

#include "HttpFetcher.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fv {

// Whether the device has a network path for a refresh.
enum class ConnectionCheck : std::uint8_t {
    NotConnected = 0,
    Pending = 1, // the connection is still being brought up: worth asking again
    Connected = 2,
};

// HKEY_LOCAL_MACHINE value under the program's key naming the web address that the proxy test fetches
// through the proxy.
inline constexpr std::u16string_view kConnectionTestUrlValue = u"Connection Test URL";

// Shown when the proxy cannot be reached or refuses the request.
inline constexpr std::u16string_view kProxyErrorText =
    u"Connection is not possible with current connection settings. Check proxy settings.";

// The address of the proxy test: the "Connection Test URL" value when set, otherwise fallback (the
// refresh gives the address of the first channel it fetches), so that no request goes to a host the
// user did not choose.
std::u16string ConnectionTestUrl(std::u16string_view fallback);

// Makes sure the device has a network path. With a proxy configured it sends the test request for the
// fetcher's test address through the proxy; otherwise it asks the connection manager to bring up a
// connection, waiting at most three seconds. Interactive means that a person is watching: failures are then
// reported to them (the proxy message, or the connection error report) and the connection gets the user's
// priority. Callable from the refresh worker and from the progress window's thread at once.
ConnectionCheck checkConnection(HttpFetcher& fetcher, bool interactive);

// A connection manager status: 0x10 (connected) or 0 (none reported) is Connected, an odd status is
// Pending; any other is a failure, reported through showConnectionErrorReport when interactive.
ConnectionCheck classifyConnectionStatus(std::uint32_t status, bool interactive);

// Tells the user why the connection could not be made, with the status in lowercase hexadecimal.
void showConnectionErrorReport(std::uint32_t status);

// The device sits in its desktop cradle: the registry value "Cradled" under "System\State\Hardware"
// when present, otherwise whether the only remote access connection is the cradle's link "`USB".
bool isCradled();

} // namespace fv
