/*
 * Checks the conversions between bytes and UTF-16 for windows-1251 (the "ansi" functions), KOI8-R,
 * Latin-1, Latin-2 and UTF-8. Fixed samples pin single characters, while loops over all bytes, all
 * offsets and random input check properties such as round trips. Bad input is expected to give
 * replacement characters and not an error: "?" where windows-1251 has no byte, U+FFFD in UTF-8.
 */
#include "text/CodePages.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>

namespace fv {
namespace {

std::string allBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char could not reach 256 and the loop would not
    // end. Byte b stands at index b, which the test below relies on.
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(CodePages, Windows1251RoundTripsEveryByte) {
    const std::string bytes = allBytes();
    const std::u16string text = ansiDecode(bytes);
    ASSERT_EQ(text.size(), 256u);
    // 256 different characters mean that no two bytes share one, without which encoding could not
    // restore the bytes.
    EXPECT_EQ(std::set<char16_t>(text.begin(), text.end()).size(), 256u);
    EXPECT_EQ(ansiEncode(text), bytes);
    // windows-1251 assigns no character to 0x98; it maps to the control character of the same
    // number, so this byte survives the round trip as well.
    EXPECT_EQ(text[0x98], u'\u0098');
    EXPECT_EQ(text[0x85], u'\u2026');
    EXPECT_EQ(text[0x88], u'\u20AC');
    EXPECT_EQ(text[0xA8], u'\u0401');
    EXPECT_EQ(text[0xC0], u'\u0410');
    EXPECT_EQ(text[0xFF], u'\u044F');
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(ansiDecodeByte(static_cast<unsigned char>(b)), text[b]) << b;
}

TEST(CodePages, AnsiEncodeReplacesCharactersWithoutAByte) {
    // Three units have no byte, the accented letter, the Chinese character and the lone surrogate,
    // and each gives one "?"; the last letter is 0xE6.
    EXPECT_EQ(ansiEncode(u"a\u00E9\u4E2D\xD800\u0436"), "a???\xE6");
}

// The ASCII fast path works on eight bytes at a time: a non-ASCII byte at every offset of a block,
// and near the end, must still go through the table.
TEST(CodePages, NonAsciiByteAtEveryOffsetIsDecoded) {
    // 21 bytes are two blocks of eight and a rest of five, so positions 0 to 15 fall into blocks
    // and 16 to 20 into the rest.
    for (std::size_t position = 0; position < 21; ++position) {
        std::string bytes(21, 'x');
        bytes[position] = '\xC0';
        std::u16string expected(21, u'x');
        expected[position] = u'\u0410';
        EXPECT_EQ(ansiDecode(bytes), expected) << position;
        // The same byte 0xC0 is a different letter in KOI8-R, and in UTF-8 it can begin no valid
        // sequence.
        EXPECT_EQ(koi8rDecode(bytes), std::u16string(expected).replace(position, 1, u"\u044E")) << position;
        EXPECT_EQ(utf8Decode(bytes), std::u16string(expected).replace(position, 1, u"\uFFFD")) << position;
    }
}

TEST(CodePages, AppendKeepsWhatIsThere) {
    std::u16string text = u"ab";
    ansiDecodeAppend("c\xE0", text);
    utf8DecodeAppend("d\xC3\xA9", text);
    EXPECT_EQ(text, u"abc\u0430d\u00E9");
}

TEST(CodePages, SingleByteTablesDecodeTheirLetters) {
    EXPECT_EQ(latin1Decode("A\xE9\xFF\x80"), u"A\u00E9\u00FF\u0080");
    EXPECT_EQ(latin2Decode("\xA1\xA3\xB1\xE6\xFF"), u"\u0104\u0141\u0105\u0107\u02D9");
    EXPECT_EQ(koi8rDecode("\xC1\xE1\xA3\xB3\x80\xFF"), u"\u0430\u0410\u0451\u0401\u2500\u042A");
}

TEST(CodePages, Koi8rLettersMapToWindows1251) {
    // Letters change their byte, as 0xC1 becomes 0xE0. Bytes that are no KOI8-R letters stay, even
    // 0x80, which is a line-drawing character in one code page and a letter in the other.
    const std::pair<unsigned char, unsigned char> samples[] = {
        {0xC1, 0xE0}, {0xC0, 0xFE}, {0xE1, 0xC0}, {0xFF, 0xDA}, {0xA3, 0xB8},
        {0xB3, 0xA8}, {0x41, 0x41}, {0x80, 0x80}, {0xA4, 0xA4}, {0xBF, 0xBF},
    };
    for (const auto& [koi8r, windows1251] : samples) {
        std::string bytes(1, static_cast<char>(koi8r));
        MapKoi8rToWindows1251(bytes);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), windows1251) << int(koi8r);
    }
    // Every letter keeps its character: 64 letters plus the two forms of io.
    std::string letters = "\xA3\xB3";
    for (int b = 0xC0; b <= 0xFF; ++b)
        letters.push_back(static_cast<char>(b));
    std::string mapped = letters;
    MapKoi8rToWindows1251(mapped);
    // The mapped bytes read as windows-1251 must give the same text as the original bytes read as
    // KOI8-R.
    EXPECT_EQ(ansiDecode(mapped), koi8rDecode(letters));
}

TEST(CodePages, Utf8DecodesEveryLength) {
    EXPECT_EQ(utf8Decode("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"),
              u"a\u00E9\u20AC\U0001F600\U0010FFFF");
}

struct InvalidUtf8 {
    const char* bytes;
    std::u16string_view expected;
};

TEST(CodePages, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
    // A valid beginning that breaks off counts once: E2 82 gives one U+FFFD. A second byte its
    // lead does not allow ends the sequence at once: after E0 it must be at least A0, so E0 80 AF
    // gives three. Some literals are split because a following "A" or "b" would be read as part of
    // the hex escape.
    const InvalidUtf8 cases[] = {
        {"\x80", u"\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong "/"
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong, three bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xF5x", u"\uFFFDx"},
        {"\xE2\x82", u"\uFFFD"}, // truncated at the end
        {"\xE2\x82"
         "A",
         u"\uFFFDA"},
        {"\xF0\x9F\x98x", u"\uFFFDx"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3\xC3\xA9", u"\uFFFD\u00E9"}, // a lead byte breaks a sequence and starts the next
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8Decode(c.bytes), c.expected) << c.bytes;
}

// Random bytes never crash the decoder, never give more units than bytes, and give well-formed
// UTF-16 that survives an encode/decode round trip.
TEST(CodePages, RandomBytesDecodeToWellFormedText) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes;
        // Odd rounds draw from all bytes. Even rounds draw from 0x80 to 0xFF only (255 / 2 is
        // 127), so lead and continuation bytes meet far more often.
        for (int n = length(random); n > 0; --n)
            bytes.push_back(static_cast<char>(round % 2 ? byte(random) : 0x80 + byte(random) / 2));
        const std::u16string text = utf8Decode(bytes);
        ASSERT_LE(text.size(), bytes.size());
        // The encoder turns an unpaired surrogate into U+FFFD, so the texts would differ if the
        // decoder had produced one.
        ASSERT_EQ(utf8Decode(utf8Encode(text)), text);
    }
}

TEST(CodePages, Utf8EncodeReplacesUnpairedSurrogates) {
    EXPECT_EQ(utf8Encode(u"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A high surrogate before a letter, a low one without a high one before it, and a high one at
    // the end: three ways to be unpaired, each giving one U+FFFD.
    const std::u16string lone = {0xD800, u'x', 0xDC00, 0xDBFF};
    EXPECT_EQ(utf8Encode(lone), "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace fv
