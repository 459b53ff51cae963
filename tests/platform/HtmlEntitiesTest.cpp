#include "text/HtmlEntities.h"

#include "text/Entities.h"

#include <gtest/gtest.h>
#include <string>

namespace fv {
namespace {

TEST(DecodeHtmlNamedReferences, DecodesHtmlFourNamesOnceAndKeepsWhatIsNoName) {
    struct Case {
        std::u16string_view input;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"a&nbsp;b &eacute;t&eacute; &hellip;", u"a\u00A0b \u00E9t\u00E9 \u2026"},
        {u"&copy; 2006 &mdash; &laquo;x&raquo;", u"\u00A9 2006 \u2014 \u00ABx\u00BB"},
        // One of each of HTML 4's three sets, their first and last names, and the longest name.
        {u"&nbsp;&yuml;&fnof;&diams;&quot;&rsaquo;&OElig;&euro;&thetasym;",
         u"\u00A0\u00FF\u0192\u2666\"\u203A\u0152\u20AC\u03D1"},
        // Names are compared exactly.
        {u"&Eacute;&eacute;&EACUTE;", u"\u00C9\u00E9&EACUTE;"},
        // No name of HTML 4, no ";", or too long a run: as written.
        {u"?a=1&b=2;c=3", u"?a=1&b=2;c=3"},
        {u"AT&T", u"AT&T"},
        {u"&nbsp", u"&nbsp"},
        {u"&;", u"&;"},
        {u"&apos;", u"&apos;"},
        {u"&unknownname;", u"&unknownname;"},
        {u"x&", u"x&"},
        {u"&&eacute;", u"&\u00E9"},
        {u"&eacute&eacute;", u"&eacute\u00E9"},
        // Decoded once: what a reference gives is not read again.
        {u"&amp;eacute;", u"&eacute;"},
        {u"&amp;amp;", u"&amp;"},
    };
    for (const Case& c : cases) {
        std::u16string text(c.input);
        DecodeHtmlNamedReferences(text);
        EXPECT_EQ(text, c.expected) << std::string(c.input.begin(), c.input.end());
    }
}

// A feed's title goes through the document's decoding first, which unescapes "&amp;eacute;" to
// "&eacute;" and keeps the names it does not know; the HTML names follow.
TEST(DecodeHtmlNamedReferences, AfterTheDocumentsDecodingGivesTheCharactersOfDoublyEscapedTitles) {
    std::u16string title = u"a&amp;nbsp;b &amp;eacute;t&amp;eacute; &amp;hellip; &#233; ?a=1&amp;b=2;c=3";
    DecodeEntities(title, FeedEncoding::Utf8);
    DecodeHtmlNamedReferences(title);
    EXPECT_EQ(title, u"a\u00A0b \u00E9t\u00E9 \u2026 \u00E9 ?a=1&b=2;c=3");
}

TEST(HtmlNamedCharacter, KnowsTheNamesOfHtmlFourOnly) {
    EXPECT_EQ(HtmlNamedCharacter(u"amp"), u'&');
    EXPECT_EQ(HtmlNamedCharacter(u"zwnj"), u'\u200C');
    EXPECT_EQ(HtmlNamedCharacter(u"AElig"), u'\u00C6');
    EXPECT_EQ(HtmlNamedCharacter(u"apos"), std::nullopt);
    EXPECT_EQ(HtmlNamedCharacter(u""), std::nullopt);
    EXPECT_EQ(HtmlNamedCharacter(u"zzzz"), std::nullopt);
}

} // namespace
} // namespace fv
