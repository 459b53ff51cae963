/*
 * Feeds HTML fragments to FindFeedLink together with one page address, and pairs of base and
 * reference to ResolveAddress, and compares the addresses that come back. The first test goes
 * through both jobs at once, since its links are mostly relative and are expected in absolute
 * form. The second pins the resolving alone, so a failure in both points at the address rules
 * rather than at the markup scan.
 */
#include "dialogs/FeedLinkDiscovery.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

// Path, query and fragment are all present so that each kind of reference shows what it replaces:
// feed.xml takes the place of index.html, while ?feed=rss&x=1 keeps index.html and drops p=1.
constexpr std::u16string_view kPage = u"http://example.com/blog/index.html?p=1#top";

TEST(FeedLinkDiscoveryTest, TakesTheFirstRssOrAtomAlternateWhateverTheMarkupStyle) {
    struct Case {
        const char* html;
        std::u16string_view expected; // empty: no feed
    };
    // Markup cut off at the end of the text counts as far as it can be read: the open quote of
    // "/cut still gives an address, whereas a tag that ends before its href gives none.
    const Case cases[] = {
        {R"(<head><link rel="alternate" type="application/rss+xml" href="http://feeds.example.com/a.xml"></head>)",
         u"http://feeds.example.com/a.xml"},
        {R"(<LINK TYPE='application/atom+xml' HREF='/atom' REL='Alternate'/>)", u"http://example.com/atom"},
        {"<link\nrel=alternate\ntype=\"Application/RSS+XML \" href=feed.xml>", u"http://example.com/blog/feed.xml"},
        {R"(<link rel="stylesheet alternate" type="application/rss+xml" href="//cdn.example.com/f">)",
         u"http://cdn.example.com/f"},
        {R"(<link rel="alternate" type="application/rss+xml" href="?feed=rss&amp;x=1">)",
         u"http://example.com/blog/index.html?feed=rss&x=1"},
        // Not a feed link, or a feed link in a comment: the next one counts.
        {R"(<!-- <link rel="alternate" type="application/rss+xml" href="/old"> -->
            <link rel="alternate" type="text/html" href="/fr/">
            <link rel="alternate" type="application/rss+xml" href="">
            <link rel="icon" type="application/rss+xml" href="/icon">
            <linked rel="alternate" type="application/rss+xml" href="/no">
            <link rel="alternate" type="application/atom+xml" href="/second">)",
         u"http://example.com/second"},
        {R"(<html><head><title>No feed</title></head></html>)", u""},
        {R"(<link rel="alternate" type="application/rss+xml" href="/cut)", u"http://example.com/cut"},
        {"<link rel=\"alternate\" type=\"application/rss+xml\"", u""},
        {"<", u""},
        {"", u""},
    };
    for (const Case& c : cases) {
        const std::optional<std::u16string> found = FindFeedLink(c.html, kPage);
        SCOPED_TRACE(c.html);
        // An empty expectation asks for no value at all, not for an empty string; in the other
        // branch value_or turns a missing link into a readable mismatch.
        if (c.expected.empty())
            EXPECT_FALSE(found.has_value());
        else
            EXPECT_EQ(found.value_or(u"(none)"), c.expected);
    }
}

TEST(FeedLinkDiscoveryTest, ResolvesReferencesAgainstThePage) {
    EXPECT_EQ(ResolveAddress(u"http://h:8080/a/b", u"c"), u"http://h:8080/a/c");
    EXPECT_EQ(ResolveAddress(u"http://h:8080", u"c"), u"http://h:8080/c");
    EXPECT_EQ(ResolveAddress(u"https://h/a/b", u"/c"), u"https://h/c");
    EXPECT_EQ(ResolveAddress(u"https://h/a/b", u"//g/c"), u"https://g/c");
    EXPECT_EQ(ResolveAddress(u"https://h/a/b", u"HTTP://g/c"), u"HTTP://g/c");
    EXPECT_EQ(ResolveAddress(u"http://h/a/b?q=1", u"#f"), u"http://h/a/b#f");
}

} // namespace
