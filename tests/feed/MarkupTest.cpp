/*
 * Checks the removal of paired and self-closing tags from text, together with the two helpers that
 * find a closing tag and cut a range. Fixed cases pin down single rules, and a slow, plain version
 * of the algorithm is compared with stripMarkup on random input. That version is itself built on
 * findClosingTag and removeRange, so the tests of the helpers at the end support the comparison.
 */
#include "feed/Markup.h"

#include <array>
#include <gtest/gtest.h>
#include <random>

namespace fv {
namespace {

struct StripCase {
    std::u16string input;
    std::u16string expected;
};

// Googletest finds this overload through the namespace of StripCase, so it has to stay beside the
// type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const StripCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.input);
}

class StripMarkupTest : public testing::TestWithParam<StripCase> {};

TEST_P(StripMarkupTest, LeavesThePlainText) {
    std::u16string text = GetParam().input;
    stripMarkup(text);
    EXPECT_EQ(text, GetParam().expected);
}

// An opening tag pairs with the first matching closing tag after it, names compare with case, and
// tags already passed are not revisited. In "<a><x>1</</a>x>" removing the a pair joins "</" and
// "x>" into "</x>", which the later <x> then finds, leaving "1".
INSTANTIATE_TEST_SUITE_P(
    Texts, StripMarkupTest,
    testing::Values(StripCase{u"<b>bold</b> text<br/>", u"bold text"},
                    StripCase{u"one<br>two<br clear=\"all\">three<hr />", u"onetwothree"},
                    StripCase{u"<a href=\"http://example.com/\">link</a  > after", u"link after"},
                    StripCase{u"<i><b>both</b></i>", u"both"}, StripCase{u"<b>a<b>c</b>d</b>", u"acd"},
                    StripCase{u"<p>Привет, <em>мир</em></p>", u"Привет, мир"},
                    // Unmatched markup stays as text.
                    StripCase{u"a < b and c > d", u"a < b and c > d"},
                    StripCase{u"<p>open paragraph", u"<p>open paragraph"},
                    StripCase{u"<b>x</B>", u"<b>x</B>"}, StripCase{u"<BR>x", u"<BR>x"},
                    StripCase{u"</b>orphan", u"</b>orphan"}, StripCase{u"x<>y", u"x<>y"},
                    StripCase{u"tail <b", u"tail <b"}, StripCase{u"<b>x</bold></b>", u"x</bold>"},
                    StripCase{u"<img src=a>1<img src=b>2<b>3</b><img src=c>",
                              u"<img src=a>1<img src=b>23<img src=c>"},
                    // Removing a closing tag joins its neighbours, and the joined text is seen by later tags.
                    StripCase{u"<a><x>1</</a>x>", u"1"}, StripCase{u"<x>A<a><x></</a>x>", u"<x>A"},
                    // A closing tag inside the opening tag goes with it.
                    StripCase{u"<a </a>xyz", u"xyz"}, StripCase{u"", u""}));

// The removal steps applied one at a time to the whole text, as plainly as they read.
std::u16string StripByRemovingRanges(std::u16string text) {
    std::u16string out;
    std::size_t j = 0;
    // Each pass either copies one character and advances or shortens the text at j, so the loop
    // ends. After a removal j stays put, because new text has moved into that place.
    while (j < text.size()) {
        if (text[j] != u'<') {
            out += text[j++];
            continue;
        }
        const std::size_t nameEnd = text.find_first_of(u" >", j + 1);
        const std::size_t e = text.find(u'>', j + 1);
        // No ">" means no tag, and a space or ">" right after "<" means no name. Past this check e
        // is at least j + 2, so text[e - 1] lies inside the tag.
        if (e == std::u16string::npos || nameEnd == j + 1) {
            out += text[j++];
            continue;
        }
        const std::u16string name = text.substr(j + 1, nameEnd - j - 1);
        const int b = static_cast<int>(j);
        if (text[e - 1] == u'/' || name == u"br") {
            removeRange(text, b, static_cast<int>(e));
            continue;
        }
        int start = 0;
        int end = 0;
        if (findClosingTag(text, nameEnd, name, start, end)) {
            // The closing tag goes first, since cutting the opening one would shift start and end.
            // In "<a </a>xyz" the closing tag is 3..6 and takes the opening tag's ">" with it, so
            // only 0..2 is left to cut.
            removeRange(text, start, end);
            removeRange(text, b, start < static_cast<int>(e) ? start - 1 : static_cast<int>(e));
            continue;
        }
        // Only the "<" is copied for an unpaired tag. The rest follows one character at a time, so
        // a "<" further inside it is still examined.
        out += text[j++];
    }
    return out;
}

TEST(StripMarkup, AgreesWithRemovingRangesOnRandomMarkup) {
    // Few distinct pieces, so that tags pair up, nest and join often.
    const std::array<std::u16string_view, 14> pieces = {
        u"<b>", u"</b>", u"<i>", u"</i >", u"<br>", u"<b/>", u"</",
        u"<",   u">",    u"b",   u"i",     u" ",    u"x",    u"<i class=\"q\">"};
    // The fixed seed and the plain modulo give the same texts on every run and platform, so a
    // failing round can be repeated.
    std::mt19937 random(20060115);
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        std::u16string stripped = text;
        stripMarkup(stripped);
        ASSERT_EQ(stripped, StripByRemovingRanges(text)) << std::string(text.begin(), text.end());
    }
}

TEST(FindClosingTag, FindsTheExactNameWithOptionalSpaces) {
    int start = -1;
    int end = -1;
    // The search starts at index 2 and passes over </bold>, whose name only begins with b. Both
    // reported positions are inclusive: 11 is the "<" and 16 the ">" after the two spaces.
    EXPECT_TRUE(findClosingTag(u"<b>x</bold></b  >", 2, u"b", start, end));
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 16);
    EXPECT_FALSE(findClosingTag(u"</b>x", 1, u"b", start, end));
    EXPECT_FALSE(findClosingTag(u"x</B>", 0, u"b", start, end));
    EXPECT_FALSE(findClosingTag(u"x</b", 0, u"b", start, end));
    // A start beyond the end of the text is accepted and finds nothing.
    EXPECT_FALSE(findClosingTag(u"x</b>", 9, u"b", start, end));
}

TEST(RemoveRange, RemovesInclusiveRangesAndIgnoresBadOnes) {
    struct Case {
        int first;
        int last;
        std::u16string expected;
    };
    // Cutting 1..3 from "abcdef" removes "bcd". A range reaching past the end is ignored and not
    // shortened to fit, and one whose ends are equal also leaves the text alone.
    const Case cases[] = {
        {1, 3, u"aef"},    {0, 5, u""},       {-1, 3, u"abcdef"}, {2, -1, u"abcdef"},
        {3, 3, u"abcdef"}, {4, 2, u"abcdef"}, {2, 6, u"abcdef"},  {9, 12, u"abcdef"},
    };
    for (const Case& c : cases) {
        std::u16string text = u"abcdef";
        removeRange(text, c.first, c.last);
        EXPECT_EQ(text, c.expected) << c.first << ".." << c.last;
    }
}

} // namespace
} // namespace fv
