#include "text/Entities.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace fv {
namespace {

struct Decoding {
    std::u16string_view input;
    std::u16string_view expected;
    FeedEncoding encoding = FeedEncoding::Utf8;
};

std::string printable(std::u16string_view text) {
    std::string result;
    for (const char16_t c : text)
        result += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c);
    return result;
}

class DecodeEntitiesTest : public testing::TestWithParam<Decoding> {};

TEST_P(DecodeEntitiesTest, Decodes) {
    std::u16string text(GetParam().input);
    DecodeEntities(text, GetParam().encoding);
    EXPECT_EQ(text, GetParam().expected) << printable(GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(
    Entities, DecodeEntitiesTest,
    testing::Values(
        Decoding{u"plain text, no entities.", u"plain text, no entities."},
        Decoding{u"Tom &amp; Jerry", u"Tom & Jerry"}, Decoding{u"AT&T", u"AT&T"},
        Decoding{u"a & b &", u"a & b &"}, Decoding{u"&#x201C;quoted&#x201c;", u"\u201Cquoted\u201C"},
        Decoding{u"it&#8217;s", u"it\u2019s"}, Decoding{u"a&nbsp;b", u"a&nbsp;b"}, Decoding{u"&;", u"&;"},
        Decoding{u"?a=1&b=2;c=3", u"?a=1&b=2;c=3"}, Decoding{u"?a=1&amp;b=2;c=3", u"?a=1&b=2;c=3"},
        Decoding{u"&copy; AT&T;", u"&copy; AT&T;"},
        Decoding{u"&lt;b&gt;", u"<b>"}, Decoding{u"&quot;q&quot; &apos;a&apos;", u"\"q\" 'a'"},
        Decoding{u"&#60;&#62;&#34;&#39;", u"<>\"'"},
        // Doubly escaped markup.
        Decoding{u"&amp;lt;b&amp;gt;", u"<b>"}, Decoding{u"&amp;amp;", u"&"},
        // A name ending in ";" right after an entity is decoded as one too when it is one; a decimal
        // reference ends that.
        Decoding{u"&lt;gt;", u"<>"}, Decoding{u"&lt;x;", u"<x;"}, Decoding{u"&#60;gt;", u"<gt;"},
        Decoding{u"&#x41;gt;&#65;lt;", u"A>Alt;"}, Decoding{u"&amp;&lt;", u"<"},
        Decoding{u"&lt;a href=&quot;u&quot;&gt;", u"<a href=\"u\">"},
        // Within a run a section marker is a word like any other and stays as written.
        Decoding{u"&amp;lt;<![CDATA[x]]>", u"<<![CDATA[x]]>"},
        // Malformed numbers are unknown names and stay.
        Decoding{u"a&#;b", u"a&#;b"}, Decoding{u"a&#x;b", u"a&#x;b"}, Decoding{u"a&#12z;b", u"a&#12z;b"},
        Decoding{u"a&#0;b&#x0;c", u"abc"},
        // Beyond U+FFFF a surrogate pair; no character at all gives U+FFFD.
        Decoding{u"&#x1F600;", u"\U0001F600"}, Decoding{u"&#128512;", u"\U0001F600"},
        Decoding{u"&#x10FFFF;", u"\U0010FFFF"}, Decoding{u"&#x110000;", u"\uFFFD"},
        Decoding{u"&#xD800;", u"\uFFFD"}, Decoding{u"&#99999999999999999999999;", u"\uFFFD"},
        // In windows-1251 documents only &#133; stands for the code page's ellipsis.
        Decoding{u"&#133;", u"\u0085"}, Decoding{u"more&#133;", u"more\u2026", FeedEncoding::Windows1251},
        Decoding{u"&#8217;&#x85;", u"\u2019\u0085", FeedEncoding::Windows1251},
        Decoding{u"&#1072;", u"\u0430", FeedEncoding::Windows1251},
        // CDATA is unwrapped and its content taken literally.
        Decoding{u"<![CDATA[a &amp; b]]>", u"a &amp; b"},
        Decoding{u"Intro: <![CDATA[<p>x &lt; y</p>]]> &amp; more", u"Intro: <p>x &lt; y</p> & more"},
        Decoding{u"a &amp; <![CDATA[&lt;]]> &amp; b", u"a & &lt; & b"},
        Decoding{u"Intro:<![CDATA[x]]>", u"Intro:x"},
        // A section marker inside a word is not one.
        Decoding{u"x<![CDATA[y]]> &amp;", u"x<![CDATA[y]]> &"},
        Decoding{u"<![CDATA[unterminated &amp;", u"unterminated &amp;"}, Decoding{u"<![CDATA[]]>", u""},
        Decoding{u"<!-- note --> &amp;", u"<!-- note --> &"}, Decoding{u"<!DOCTYPE", u"<!DOCTYPE"}));

// Attribute values are decoded exactly once, so what the OPML writer escapes comes back as it was.
TEST(DecodeCharacterReferences, DecodesOnceAndKeepsWhatIsNoReference) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"?a=1&amp;b=2;c=3", u"?a=1&b=2;c=3"},
        {u"?a=1&b=2;c=3", u"?a=1&b=2;c=3"},
        {u"Tom &amp;amp; Jerry", u"Tom &amp; Jerry"},
        {u"&amp;copy; &copy;", u"&copy; &copy;"},
        {u"&lt;&gt;&quot;&apos;&#38;&#x41;&#X42;", u"<>\"'&AB"},
        {u"&#x1F600;&#0;", u"\U0001F600"},
        {u"a & b;", u"a & b;"},
        {u"&", u"&"},
        {u"&amp", u"&amp"},
        {u"&#1234567890123;", u"&#1234567890123;"},
        {u"no references", u"no references"},
    };
    for (const auto& [input, expected] : cases) {
        std::u16string text(input);
        DecodeCharacterReferences(text);
        EXPECT_EQ(text, expected) << printable(input);
    }
}

TEST(DecodeEntities, LongEntityLikeWordsStayAsTheyAre) {
    const std::u16string input = u"&" + std::u16string(700, u'a') + u";";
    std::u16string text = input;
    DecodeEntities(text, FeedEncoding::Utf8);
    EXPECT_EQ(text, input);
}

// Whatever the mix of entity fragments, the decoded text is never longer than the input.
TEST(DecodeEntities, OutputIsNeverLongerThanInput) {
    const std::u16string_view fragments[] = {u"&",     u"amp;", u"lt;", u"#", u"#x",      u"1F600",
                                             u"65536", u";",    u"<!",  u"<", u"[CDATA[", u"]]>",
                                             u" ",     u"a",    u"133", u"x", u"."};
    std::mt19937 random(2006);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
    std::uniform_int_distribution<int> length(1, 30);
    for (int round = 0; round < 5000; ++round) {
        std::u16string input;
        for (int n = length(random); n > 0; --n)
            input += fragments[pick(random)];
        std::u16string text = input;
        DecodeEntities(text, round % 2 ? FeedEncoding::Utf8 : FeedEncoding::Windows1251);
        ASSERT_LE(text.size(), input.size()) << printable(input);
    }
}

} // namespace
} // namespace fv
