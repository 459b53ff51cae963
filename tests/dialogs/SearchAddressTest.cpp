/*
 * Covers two sources of a feed address: a keyword search and the text on the clipboard. For a
 * search, the keyword is encoded as a query value and put into the address pattern of the chosen
 * service, with the host passed in; SearchHost looks that host up in the registry and falls back
 * to a default. The clipboard tests need no device root, as they only turn one text into another.
 */
#include "dialogs/ClipboardAddress.h"
#include "dialogs/SearchAddress.h"

#include "DeviceRootFixture.h"
#include "registry/Registry.h"
#include "store/StorageLocation.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

TEST(SearchAddressTest, EncodesKeywordsAsQueryValues) {
    // The space becomes a plus sign and the ampersand is escaped; left raw, it would end the q
    // parameter and start another.
    EXPECT_EQ(EncodeSearchKeyword(u"tea & cake"), u"tea+%26+cake");
    EXPECT_EQ(EncodeSearchKeyword(u"a\tb"), u"a%09b");
    // Only ASCII letters and digits pass unchanged here; even the four marks that a URI may hold
    // unescaped are encoded, with lowercase hex digits.
    EXPECT_EQ(EncodeSearchKeyword(u"Zz09-_.~"), u"Zz09%2d%5f%2e%7e");
    // Beyond ASCII: the UTF-8 bytes, a surrogate pair as one character of four bytes.
    EXPECT_EQ(EncodeSearchKeyword(u"caf\u00e9"), u"caf%c3%a9");
    EXPECT_EQ(EncodeSearchKeyword(u"\u041c\u0438\u0440"), u"%d0%9c%d0%b8%d1%80");
    EXPECT_EQ(EncodeSearchKeyword(u"\U0001F600"), u"%f0%9f%98%80");
    EXPECT_EQ(EncodeSearchKeyword(u""), u"");
}

TEST(SearchAddressTest, BuildsEachServicesAddress) {
    // The keyword goes in raw and comes out encoded, so callers must not encode it beforehand.
    EXPECT_EQ(SearchAddress(SearchService::GoogleNews, u"news.example", u"tea & cake"),
              u"http://news.example/news?q=tea+%26+cake&output=rss");
    EXPECT_EQ(SearchAddress(SearchService::GoogleBlog, u"h", u"x"), u"http://h/blogsearch_feeds?q=x&num=15&output=rss");
    EXPECT_EQ(SearchAddress(SearchService::MsnSearch, u"h", u"x"), u"http://h/results.aspx?q=x&format=rss");
    EXPECT_EQ(SearchAddress(SearchService::Feedster, u"h", u"x"),
              u"http://h/search.php?q=x&sort=date&content=full&type=rss&limit=15");
}

class SearchHostTest : public DeviceRootFixture {};

TEST_F(SearchHostTest, HostsComeFromTheRegistryWithDefaults) {
    EXPECT_EQ(SearchHost(SearchService::GoogleNews), u"news.google.com");
    EXPECT_EQ(SearchHostValueName(SearchService::MsnSearch), u"Search Host MSN Search");
    // The host is used as a whole and may carry a port.
    ASSERT_TRUE(SetString(RegistryRoot::LocalMachine, kProgramKey, u"Search Host MSN Search", u"127.0.0.1:8080"));
    EXPECT_EQ(SearchHost(SearchService::MsnSearch), u"127.0.0.1:8080");
    // An empty value counts as none, otherwise the address would have no host.
    ASSERT_TRUE(SetString(RegistryRoot::LocalMachine, kProgramKey, u"Search Host Feedster", u""));
    EXPECT_EQ(SearchHost(SearchService::Feedster), DefaultSearchHost(SearchService::Feedster));
}

TEST(ClipboardAddressTest, TakesWebAddressesOnly) {
    struct Case {
        std::u16string_view clipboard;
        std::u16string_view field;
    };
    const Case cases[] = {
        {u"www.example.com/feed and more", u"http://www.example.com/feed"},
        {u"HTTPS://EXAMPLE.COM/rss", u"HTTPS://EXAMPLE.COM/rss"},
        {u"http://a.example/x,y;z", u"http://a.example/x"},
        {u"https:/odd", u"https:/odd"},
        {u"ftp://example.com/file", u"http://"},
        {u"http:/", u"http://"},
        {u"plain words", u"http://"},
        {u"", u"http://"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressFromClipboard(c.clipboard), c.field) << std::string(c.clipboard.begin(), c.clipboard.end());
    // The text must fit the work buffer of 1024 characters with its end.
    const std::u16string longest = u"http://example.com/" + std::u16string(1023 - 19, u'a');
    // 19 characters of prefix and 1004 letters make 1023, which leaves one place for the
    // terminator.
    EXPECT_EQ(AddressFromClipboard(longest), longest);
    // One character more and the text is refused as a whole; a shortened address would lead
    // somewhere else.
    EXPECT_EQ(AddressFromClipboard(longest + u"a"), u"http://");
}

} // namespace
