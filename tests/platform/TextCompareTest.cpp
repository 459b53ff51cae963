/*
 * Checks comparison without regard to ASCII case, text search, and the cutting of text into words.
 * The tests need no fixture; the tables print a failing text by narrowing its UTF-16 units to
 * char, which is readable only for ASCII.
 */
#include "text/TextCompare.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fv {
namespace {

// Reduces a result to -1, 0 or 1, so the table depends on its sign and not on its size.
int sign(int value) {
    return (value > 0) - (value < 0);
}

struct Comparison {
    std::u16string_view a;
    std::u16string_view b;
    int expectedSign;
};

TEST(TextCompare, CompareNoCaseFoldsOnlyAsciiLetters) {
    const Comparison cases[] = {
        {u"encoding", u"ENCODING", 0},
        {u"Jan", u"jAN", 0},
        {u"", u"", 0},
        {u"a", u"b", -1},
        {u"B", u"a", 1},
        {u"abc", u"abcd", -1},
        {u"abcd", u"ABC", 1},
        // Letters fold to upper case: "[" (0x5B) sorts after every letter, "@" (0x40) before.
        {u"[", u"a", 1},
        {u"@", u"a", -1},
        // Nothing outside a-z folds.
        {u"\u00E4", u"\u00C4", 1},
        {u"\u0436", u"\u0416", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(CompareNoCase(c.a, c.b)), c.expectedSign)
            << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
    }
}

TEST(TextCompare, ByteStringsCompareAsUnsignedBytes) {
    EXPECT_EQ(CompareNoCase(std::string_view("utf-8"), std::string_view("UTF-8")), 0);
    // 0xE4 is 228 as an unsigned byte and sorts after "Z" (0x5A); as a signed char it would be -28
    // and sort before it.
    EXPECT_GT(CompareNoCase(std::string_view("\xE4"), std::string_view("z")), 0);
    EXPECT_LT(CompareNoCase(std::string_view("["), std::string_view("\x80")), 0);
    EXPECT_LT(CompareNoCase(std::string_view("ab"), std::string_view("ABc")), 0);
}

TEST(TextCompare, FindTextGivesTheIndexAfterTheMatch) {
    const std::u16string_view text = u"a --> b --> c";
    EXPECT_EQ(FindText(text, 0, u"-->"), 5);
    EXPECT_EQ(FindText(text, 2, u"-->"), 5);
    // Starting at 3 misses the match at 2, so the one at 8 is found and 8 + 3 = 11 is returned.
    EXPECT_EQ(FindText(text, 3, u"-->"), 11);
    EXPECT_EQ(FindText(text, 9, u"-->"), -1);
    EXPECT_EQ(FindText(text, 100, u"-->"), -1);
    EXPECT_EQ(FindText(u"", 0, u"x"), -1);
}

// Collects words until NextTextWord returns false. The index is carried from call to call, so each
// call resumes where the last one stopped.
std::vector<std::u16string_view> words(std::u16string_view text, std::size_t maxLength) {
    std::vector<std::u16string_view> result;
    std::size_t index = 0;
    std::u16string_view word;
    while (NextTextWord(text, index, maxLength, word))
        result.push_back(word);
    return result;
}

struct Tokenizing {
    std::u16string_view text;
    std::size_t maxLength;
    std::vector<std::u16string_view> expected;
};

TEST(TextCompare, NextTextWordCutsAtSpacesAmpersandsAndMarks) {
    // An ampersand starts a new word and a mark ends the word it follows, so "AT&T" gives "AT" and
    // "&T". Runs of spaces are words too and obey maxLength: five spaces with a limit of 2 give 2,
    // 2 and 1. A tab does not cut.
    const Tokenizing cases[] = {
        {u"Tom &amp; Jerry", 500, {u"Tom", u" ", u"&amp;", u" ", u"Jerry"}},
        {u"AT&T", 500, {u"AT", u"&T"}},
        {u"&&x", 500, {u"&", u"&x"}},
        {u"&amp;lt;b&amp;gt;", 500, {u"&amp;", u"lt;", u"b", u"&amp;", u"gt;"}},
        {u"a.b,c!d?e;f:g", 500, {u"a.", u"b,", u"c!", u"d?", u"e;", u"f:", u"g"}},
        {u"<![CDATA[x y]]>", 500, {u"<!", u"[CDATA[x", u" ", u"y]]>"}},
        {u"   x  ", 500, {u"   ", u"x", u"  "}},
        {u"tab\there", 500, {u"tab\there"}},
        {u"abcdefg", 3, {u"abc", u"def", u"g"}},
        {u"     ", 2, {u"  ", u"  ", u" "}},
        {u"", 500, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(words(c.text, c.maxLength), c.expected) << std::string(c.text.begin(), c.text.end());
}

} // namespace
} // namespace fv
