/*
 * Checks that SiteRoot cuts an address after its host and port, with or without a scheme, and that
 * IsReadableFile tells an existing file from a missing one.
 */
#include "net/SiteIcon.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace fv {
namespace {

TEST(SiteRootTest, KeepsSchemeHostAndPort) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"http://host:8080/feeds/rss.xml", u"http://host:8080"},
        {u"http://host/", u"http://host"},
        {u"http://host", u"http://host"},
        {u"https://a.example/c?d=/e", u"https://a.example"},
        {u"host/feed", u"host"},
        {u"", u""},
    };
    for (const auto& [url, root] : cases)
        EXPECT_EQ(SiteRoot(url), root);
}

TEST(SiteRootTest, ARootTooLongForTheLimitEndsInDots) {
    // The root has 15 characters and the limit counts one place beyond the text: 16 holds it
    // whole, 15 leaves 14 (11 characters and three dots), and 3 leaves room for two dots.
    EXPECT_EQ(SiteRoot(u"http://abcdefgh/x", 16), u"http://abcdefgh");
    EXPECT_EQ(SiteRoot(u"http://abcdefgh/x", 15), u"http://abcd...");
    EXPECT_EQ(SiteRoot(u"http://abcdefgh/x", 3), u"..");
}

TEST(IsReadableFileTest, TellsWhetherTheFileOpens) {
    TempDir dir;
    WriteFileBytes(dir / "favicon.ico", "icon");
    EXPECT_TRUE(IsReadableFile(dir / "favicon.ico"));
    EXPECT_FALSE(IsReadableFile(dir / "missing.ico"));
}

} // namespace
} // namespace fv
