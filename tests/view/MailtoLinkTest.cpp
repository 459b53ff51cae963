/*
 * Checks, over a table of title and link pairs, that the mail address carries both in its body as
 * percent-encoded UTF-8, joined by a colon and a line feed.
 */
#include "view/MailtoLink.h"

#include <gtest/gtest.h>

namespace {

TEST(MailtoLink, TitleAndLinkArrivePercentEncoded) {
    struct Case {
        std::optional<std::u16string> title, link;
        std::u16string address;
    };
    // The encoded separator %3A%0A stays even when the title or the link is absent.
    const Case cases[] = {
        {u"abc", u"http://e.com/a", u"mailto:?body=abc%3A%0Ahttp%3A%2F%2Fe.com%2Fa"},
        {u"Q&A #1: 100%", u"http://e.com/?a=1&b=2#top",
         u"mailto:?body=Q%26A%20%231%3A%20100%25%3A%0Ahttp%3A%2F%2Fe.com%2F%3Fa%3D1%26b%3D2%23top"},
        {u"Caf\u00e9", std::nullopt, u"mailto:?body=Caf%C3%A9%3A%0A"},
        {std::nullopt, u"http://x/", u"mailto:?body=%3A%0Ahttp%3A%2F%2Fx%2F"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(fv::MailtoLinkForItem(test.title, test.link), test.address);
}

} // namespace
