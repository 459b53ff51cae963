/*
 * Finds out whether a refresh can reach the network and tells a watching user when it cannot.
 * checkConnection takes one of two routes: a test request when a proxy is in use, otherwise a
 * connection manager status that classifyConnectionStatus turns into the same three results. The
 * cradle test stands apart and reads the registry before it looks at the remote access links.
 */
#include "Connection.h"

#include "MessageBox.h"
#include "connection/ConnectionManager.h"
#include "connection/RemoteAccess.h"
#include "registry/Registry.h"
#include "store/StorageLocation.h"

#include <cstdio>

namespace fv {
namespace {

constexpr std::u16string_view kHardwareStateKey = u"System\\State\\Hardware";
constexpr std::u16string_view kCradledValue = u"Cradled";

// A status that still has its lowest bit set means the connection manager is working on it.
constexpr std::uint32_t kStatusInProgressBit = 0x1;

} // namespace

std::u16string ConnectionTestUrl(std::u16string_view fallback) {
    std::u16string url;
    // A value that is present but empty counts as not set.
    if (GetString(RegistryRoot::LocalMachine, kProgramKey, kConnectionTestUrlValue, url) && !url.empty())
        return url;
    return std::u16string(fallback);
}

ConnectionCheck checkConnection(HttpFetcher& fetcher, bool interactive) {
    if (!fetcher.useProxy())
        return classifyConnectionStatus(EstablishConnection(), interactive);

    switch (fetcher.sendTestRequest(fetcher.testUrl())) {
    case DownloadResult::Done:
        return ConnectionCheck::Connected;
    case DownloadResult::ConnectionFailed:
        if (interactive)
            ShowMessage(kProxyErrorText, kMessageCaption, MessageIcon::Error);
        return ConnectionCheck::NotConnected;
    // Other results, such as a cancelled request, also mean no connection but show no message,
    // even when interactive.
    default:
        return ConnectionCheck::NotConnected;
    }
}

// The two connected values are tested before the lowest bit. A status of 0x21 is odd and therefore
// pending, without a message; 0x20 is a failure and is reported as "0x20".
ConnectionCheck classifyConnectionStatus(std::uint32_t status, bool interactive) {
    if (status == kConnectionStatusConnected || status == kConnectionStatusUnknown)
        return ConnectionCheck::Connected;
    if ((status & kStatusInProgressBit) != 0)
        return ConnectionCheck::Pending;
    if (interactive)
        showConnectionErrorReport(status);
    return ConnectionCheck::NotConnected;
}

void showConnectionErrorReport(std::uint32_t status) {
    // The longest text, "0x" with eight digits and the terminator, takes 11 characters.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(status));
    std::u16string text = u"The network connection could not be made (status ";
    for (const char* c = hex; *c != '\0'; ++c)
        text += static_cast<char16_t>(*c);
    text += u").";
    ShowMessage(text, kMessageCaption, MessageIcon::Error);
}

bool isCradled() {
    std::uint32_t cradled = 0;
    // A registry value that can be read settles the matter, even when it is 0; the links are
    // consulted only without it.
    if (GetDword(RegistryRoot::LocalMachine, kHardwareStateKey, kCradledValue, cradled))
        return cradled != 0;
    // Like the platform's enumeration with room for one entry: two links or more count as none.
    const std::vector<std::u16string> connections = RemoteAccessConnections();
    return connections.size() == 1 && connections.front() == kCradleConnectionName;
}

} // namespace fv
