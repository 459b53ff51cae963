/*
 * Checks how the state of the connection is decided and when the user hears of it. A status code
 * is classified as connected, pending or not connected; checkConnection takes that code from an
 * environment variable unless a proxy is configured, in which case reaching the proxy decides.
 * Messages appear only when the interactive flag is true. The remaining tests cover the address
 * used for the connection test and the detection of the cradle.
 */
#include "net/Connection.h"

#include "DeviceRootFixture.h"
#include "LocalServer.h"
#include "ScopedVariable.h"
#include "registry/Registry.h"
#include "store/StorageLocation.h"

#include <gtest/gtest.h>

namespace fv {
namespace {

using ConnectionTest = DeviceRootFixture;

TEST_F(ConnectionTest, ClassifiesTheConnectionManagerStatuses) {
    const struct {
        std::uint32_t status;
        ConnectionCheck expected;
    } cases[] = {
        {0x00, ConnectionCheck::Connected}, // no status reported
        {0x10, ConnectionCheck::Connected},    {0x11, ConnectionCheck::Pending},
        {0x21, ConnectionCheck::Pending},      {0x25, ConnectionCheck::Pending},
        {0x41, ConnectionCheck::Pending},      {0x81, ConnectionCheck::Pending},
        {0x20, ConnectionCheck::NotConnected}, {0x40, ConnectionCheck::NotConnected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Both calls must agree on the result; the flag changes only whether a failure is shown.
        // Of the nine statuses only 0x20 and 0x40 count as failures, which gives the two messages
        // expected below.
        EXPECT_EQ(classifyConnectionStatus(c.status, false), c.expected);
        EXPECT_EQ(classifyConnectionStatus(c.status, true), c.expected);
    }
    // Only the two definite failures of the interactive checks were reported, each with its status.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_NE(messages()[0].text.find(u"0x20"), std::u16string::npos);
    EXPECT_NE(messages()[1].text.find(u"0x40"), std::u16string::npos);
    EXPECT_EQ(messages()[1].caption, u"feedVolta");
    EXPECT_EQ(messages()[1].icon, MessageIcon::Error);
}

TEST_F(ConnectionTest, WithoutAProxyTheConnectionManagerDecides) {
    HttpFetcher fetcher;
    const struct {
        const char* setting;
        ConnectionCheck expected;
    } cases[] = {
        {nullptr, ConnectionCheck::Connected}, // a desktop's network is up
        {"0x40", ConnectionCheck::NotConnected}, {"33", ConnectionCheck::Pending}, // 0x21
        {"0x10", ConnectionCheck::Connected},    {"not a status", ConnectionCheck::Connected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        ScopedVariable status("FEEDVOLTA_CONNECTION_STATUS", c.setting);
        EXPECT_EQ(checkConnection(fetcher, false), c.expected);
    }
    // These checks were not interactive, so even the failing status 0x40 showed nothing.
    EXPECT_TRUE(messages().empty());

    ScopedVariable status("FEEDVOLTA_CONNECTION_STATUS", "0x40");
    EXPECT_EQ(checkConnection(fetcher, true), ConnectionCheck::NotConnected);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].text.find(u"0x40"), std::u16string::npos);
}

TEST_F(ConnectionTest, AProxyThatCannotBeReachedIsReportedOnlyToSomeoneWatching) {
    RefusingPort closedProxy;
    // The connection manager's answer does not matter when a proxy is configured.
    ScopedVariable status("FEEDVOLTA_CONNECTION_STATUS", "0x10");
    for (const std::u16string server : {u"127.0.0.1", u""}) { // a refused port, a proxy without a name
        HttpFetcher fetcher(ProxyConfig{server, closedProxy.port(), u"feeder", u"s3cret"});
        fetcher.setTestUrl(u"http://127.0.0.1/feed.xml");
        // Counted anew for each server, since the messages of the first round are still in the
        // list during the second.
        const std::size_t shown = messages().size();
        EXPECT_EQ(checkConnection(fetcher, false), ConnectionCheck::NotConnected);
        EXPECT_EQ(messages().size(), shown);
        EXPECT_EQ(checkConnection(fetcher, true), ConnectionCheck::NotConnected);
        ASSERT_EQ(messages().size(), shown + 1);
        EXPECT_EQ(messages().back().text, kProxyErrorText);
    }
}

// The given address is returned as long as the registry holds no value; once one is set, it
// replaces the address of the caller.
TEST_F(ConnectionTest, TheTestAddressIsASettingWithTheGivenAddressAsItsDefault) {
    EXPECT_EQ(ConnectionTestUrl(u"http://feeds.example/rss"), u"http://feeds.example/rss");
    ASSERT_TRUE(SetString(RegistryRoot::LocalMachine, kProgramKey, kConnectionTestUrlValue,
                          u"http://127.0.0.1:8080/"));
    EXPECT_EQ(ConnectionTestUrl(u"http://feeds.example/rss"), u"http://127.0.0.1:8080/");
}

TEST_F(ConnectionTest, CradledFromTheRegistryElseFromTheOnlyRemoteAccessLink) {
    // The registry value comes first and settles the matter even against an active USB link.
    // Without it, the device counts as cradled only if the single active link is "`USB".
    const struct {
        std::optional<std::uint32_t> cradled; // the registry value, or none
        const char* remoteAccess;             // the active links, or none
        bool expected;
    } cases[] = {
        {1, nullptr, true},
        {0, "`USB", false}, // the registry value decides alone
        {std::nullopt, nullptr, false},
        {std::nullopt, "`USB", true},
        {std::nullopt, "Office Dial-up", false},
        {std::nullopt, "Office Dial-up;`USB", false}, // two links do not fit the one entry asked for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remoteAccess ? c.remoteAccess : "no link");
        // Removes the value left by the previous case, so that the cases without one really fall
        // back to the links.
        DeleteValue(RegistryRoot::LocalMachine, u"System\\State\\Hardware", u"Cradled");
        if (c.cradled) {
            ASSERT_TRUE(
                SetDword(RegistryRoot::LocalMachine, u"System\\State\\Hardware", u"Cradled", *c.cradled));
        }
        ScopedVariable links("FEEDVOLTA_REMOTE_ACCESS", c.remoteAccess);
        EXPECT_EQ(isCradled(), c.expected);
    }
}

} // namespace
} // namespace fv
