/*
 * Exercises the feed scanner on small documents and checks the tags, element texts and encodings
 * it reports. The scanner tests write their bytes to a temporary file, open it, and alternate
 * between reading a tag and reading the text up to a named closing tag. Both reads move one shared
 * position, so the order of the calls in a test is part of what it checks. Encoding detection,
 * attribute splitting and text decoding are tested on strings, without a scanner. Several
 * documents are sized so that tags, texts and comments meet the edges of the scanner's window.
 */
#include "feed/FeedScanner.h"
#include "feed/TagTokens.h"

#include "TempDir.h"
#include "text/CodePages.h"

#include <gtest/gtest.h>
#include <string>

namespace fv {
namespace {

// A scanner over a document written to a temporary file.
class ScannerOver {
  public:
    // A failed open is recorded with EXPECT because googletest's ASSERT macros return from the
    // function, which a constructor does not allow. The test then goes on, and its later checks
    // fail as well.
    explicit ScannerOver(std::string_view document) {
        WriteFileBytes(dir_ / "doc.xml", document);
        EXPECT_TRUE(scanner_.open(dir_ / "doc.xml"));
    }
    FeedScanner* operator->() { return &scanner_; }
    FeedScanner& operator*() { return scanner_; }

    // Moves to the next tag start first, so text in between is passed over silently. Tests about
    // what ReadNextTag itself skips or rejects must call it directly. A failed read comes back as
    // "(failed)", which shows up in the mismatch message instead of an empty string.
    std::string nextTag(bool stopAtSpace = false) {
        std::string tag;
        scanner_.SkipToTagStart();
        return scanner_.ReadNextTag(stopAtSpace, 500, tag) ? tag : "(failed)";
    }

  private:
    // Members are destroyed in reverse order, so the scanner goes before the directory that holds
    // its document. Keep this order.
    TempDir dir_;
    FeedScanner scanner_;
};

TEST(DetectDeclaredEncoding, TakesTheFiveNamesTheirAliasesAndWhatTheConverterKnows) {
    struct Case {
        const char* tag;
        bool isDeclaration;
        FeedEncoding expected;
    };
    // Label matching ignores case, but the tag must start with a lower-case "<?xml". A declaration
    // whose value is unquoted, unknown, UTF-16 or carries a //TRANSLIT suffix still counts as a
    // declaration, yet yields None. When encoding appears twice, the last one wins: koi8-r
    // followed by utf-8 gives Utf8.
    const Case cases[] = {
        {"<?xml version='1.0' encoding='KOI8-R'?>", true, FeedEncoding::Koi8r},
        {"<?xml version='1.0' encoding='windows-1251'?>", true, FeedEncoding::Windows1251},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", true, FeedEncoding::Utf8},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>", true, FeedEncoding::Iso8859_2},
        {"<?xml version=\"1.0\" ENCODING=\"ISO-8859-1\"?>", true, FeedEncoding::Iso8859_1},
        {"<?xml version='1.0' encoding='latin1'?>", true, FeedEncoding::Iso8859_1},
        {"<?xml version='1.0' encoding='UTF8'?>", true, FeedEncoding::Utf8},
        {"<?xml version='1.0' encoding='cp1251'?>", true, FeedEncoding::Windows1251},
        {"<?xml version='1.0' encoding=utf-8?>", true, FeedEncoding::None},
        {"<?xml version='1.0' encoding='us-ascii'?>", true, FeedEncoding::None},
        {"<?xml version='1.0' encoding='no-such-set'?>", true, FeedEncoding::None},
        {"<?xml version='1.0' encoding='UTF-16'?>", true, FeedEncoding::None},
        {"<?xml version='1.0' encoding='utf-8//TRANSLIT'?>", true, FeedEncoding::None},
        {"<?xml encoding='koi8-r' encoding='utf-8'?>", true, FeedEncoding::Utf8},
        {"<?XML version='1.0' encoding='utf-8'?>", false, FeedEncoding::None},
        {"<rss version='2.0'>", false, FeedEncoding::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        FeedEncoding encoding = FeedEncoding::None;
        EXPECT_EQ(DetectDeclaredEncoding(c.tag, encoding), c.isDeclaration);
        EXPECT_TRUE(encoding == c.expected) << static_cast<int>(encoding.code());
    }
    // Everything else goes to the C library's converter by name.
    for (const char* label : {"windows-1252", "cp1252", "CP1252", "ISO-8859-15", "latin9", "GB2312", "GBK",
                              "gb18030", "Big5", "Shift_JIS", "EUC-JP", "euc-kr"}) {
        SCOPED_TRACE(label);
        // Starts from a value that differs from the expected one, so a call that left the encoding
        // untouched would fail the check for Other.
        FeedEncoding encoding = FeedEncoding::Utf8;
        DetectDeclaredEncoding("<?xml version='1.0' encoding='" + std::string(label) + "'?>", encoding);
        EXPECT_EQ(encoding.code(), FeedEncoding::Other);
        EXPECT_FALSE(encoding.converterName().empty());
    }
}

// A podcast's root with many namespace declarations, an enclosure with a long signed address: the tag
// keeps its first 500 characters and the reading goes on after its ">".
TEST(ReadNextTag, KeepsTheFirst500CharactersOfALongerTagAndGoesOnAfterIt) {
    const std::string longAddress = "<enclosure url=\"http://e/a?sig=" + std::string(100000, 's') + "\" />";
    // The first tag is "<" plus 499 letters, exactly 500 characters before its ">", so it comes
    // back whole. The second is far over the limit and comes back as its first 500 characters with
    // a ">" added, 501 in all.
    ScannerOver scanner("<" + std::string(499, 'x') + ">" + longAddress + "<title>t</title>");
    EXPECT_EQ(scanner.nextTag(), "<" + std::string(499, 'x') + ">");
    std::string tag = scanner.nextTag();
    EXPECT_EQ(tag, longAddress.substr(0, 500) + ">");
    EXPECT_EQ(tag.capacity() < 1024, true) << "the skipped part is not kept";
    EXPECT_EQ(scanner.nextTag(), "<title>");

    // With stopAtSpace a name over the limit is cut to 500 characters as well, here "<" and 499 of
    // the 700 letters, but no ">" is added. The rest of the name is still consumed, so the
    // position ends on the space.
    ScannerOver names("<" + std::string(700, 'n') + " a='1'><b>");
    EXPECT_EQ(names.nextTag(true), "<" + std::string(499, 'n'));
    EXPECT_EQ(names->window()[names->position()], ' ');
    names->SkipPastTagEnd();
    EXPECT_EQ(names.nextTag(), "<b>");
}

// A byte-order mark is not text and decides the encoding; UTF-16 reaches the readers as UTF-8.
TEST(FeedScanner, ReadsUtf16AndSkipsAByteOrderMark) {
    // Writes each unit as two bytes in the chosen order: "<" becomes 3C 00 in little-endian and 00
    // 3C in big-endian. The two-character std::string is built from a braced list, which keeps the
    // zero bytes that a C string would end at.
    auto utf16 = [](std::u16string_view text, bool littleEndian, bool mark) {
        std::string bytes = mark ? (littleEndian ? "\xFF\xFE" : "\xFE\xFF") : "";
        for (char16_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += littleEndian ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    const std::u16string document = u"<?xml version='1.0' encoding='UTF-16'?><t>\u0416 \U0001F600 \xE9</t>";
    // The last case is UTF-8 behind its mark although the declaration says UTF-16, so the bytes
    // have to win over the declared name. The third has no mark and must be recognised from its
    // content.
    for (const auto& [bytes, what] : {std::pair{utf16(document, true, true), "little-endian"},
                                      std::pair{utf16(document, false, true), "big-endian"},
                                      std::pair{utf16(document, true, false), "little-endian, no mark"},
                                      std::pair{"\xEF\xBB\xBF" + utf8Encode(document), "UTF-8 mark"}}) {
        SCOPED_TRACE(what);
        ScannerOver scanner(bytes);
        EXPECT_EQ(scanner.nextTag(), "<?xml version='1.0' encoding='UTF-16'?>");
        EXPECT_EQ(scanner.nextTag(), "<t>");
        std::u16string text;
        ASSERT_TRUE(scanner->ReadElementText("</t>", FeedEncoding::Utf8, text));
        EXPECT_EQ(text, u"\u0416 \U0001F600 \xE9");
        // Holds for the unmarked UTF-16 document too, so true does not imply that a mark was
        // present.
        EXPECT_TRUE(scanner->hasUnicodeSignature());
    }
    ScannerOver plain("<t>x</t>");
    EXPECT_FALSE(plain->hasUnicodeSignature());

    // Surrogate pairs across the file's read blocks, unpaired halves and zero units.
    std::u16string many = u"<r>";
    // Each element takes 9 units and is preceded by 0, 1 or 2 spaces in turn, which keeps shifting
    // where the surrogate pair lies. The whole comes to about 400,000 bytes.
    for (int i = 0; i < 20000; ++i)
        many += std::u16string(static_cast<std::size_t>(i % 3), u' ') + u"<t>\U0001F600</t>";
    many += u"<t>";
    // Given as a list because a literal would end at the zero unit. Each unpaired half becomes one
    // U+FFFD and the zero unit disappears, giving six units in and five out.
    many += {char16_t{0xD800}, u'a', char16_t{0xDC00}, u'b', u'\0', u'c'};
    many += u"</t>";
    ScannerOver long16(utf16(many, false, true));
    EXPECT_EQ(long16.nextTag(), "<r>");
    for (int i = 0; i < 20000; ++i) {
        std::u16string text;
        // ASSERT stops at the first mismatch. After one wrong read the position is off, and the
        // remaining rounds would only repeat the failure.
        ASSERT_EQ(long16.nextTag(), "<t>") << i;
        ASSERT_TRUE(long16->ReadElementText("</t>", FeedEncoding::Utf8, text));
        ASSERT_EQ(text, u"\U0001F600") << i;
        ASSERT_EQ(long16.nextTag(), "</t>");
    }
    std::u16string text;
    EXPECT_EQ(long16.nextTag(), "<t>");
    ASSERT_TRUE(long16->ReadElementText("</t>", FeedEncoding::Utf8, text));
    EXPECT_EQ(text, u"\uFFFDa\uFFFDbc");
}

TEST(NextAttributeToken, SplitsAtSpacesAndMarkupCharactersButNotAtQuotes) {
    std::string_view tag = "<link href=\"a b\" rel='x'/>";
    std::vector<std::string> tokens;
    // Index 1 steps over the "<". Each call advances the index and returns false once the tag is
    // used up.
    std::size_t index = 1;
    std::string_view token;
    while (NextAttributeToken(tag, index, token))
        tokens.emplace_back(token);
    // "=" and ">" are tokens of their own and spaces are dropped, while quotes and "/" stay
    // attached to their neighbours. A quoted value with a space therefore arrives in two pieces,
    // "a and b", and the caller has to join them.
    EXPECT_EQ(tokens, (std::vector<std::string>{"link", "href", "=", "\"a", "b\"", "rel", "=", "'x'/", ">"}));
}

TEST(ReadNextTag, StopAtSpaceReturnsTheNameAndLeavesThePositionOnTheSeparator) {
    ScannerOver scanner("<link href=\"x\"><feed>");
    EXPECT_EQ(scanner.nextTag(true), "<link");
    EXPECT_EQ(scanner->window()[scanner->position()], ' ');
    scanner->SkipPastTagEnd();
    EXPECT_EQ(scanner.nextTag(true), "<feed");
    EXPECT_EQ(scanner->window()[scanner->position()], '>');
}

TEST(ReadNextTag, SkipsCommentsAndCdataBetweenTagsAndTurnsLineBreaksIntoSpaces) {
    ScannerOver scanner("<a>\n<!-- a\ncomment -->\t<![CDATA[ <skipped> ]]>\n<b\nc='1'>");
    EXPECT_EQ(scanner.nextTag(), "<a>");
    std::string tag;
    // Called directly so that ReadNextTag itself has to get past the white space, the comment and
    // the CDATA section. The <skipped> inside the CDATA must not be returned as a tag.
    ASSERT_TRUE(scanner->ReadNextTag(false, 500, tag));
    EXPECT_EQ(tag, "<b c='1'>");
}

TEST(ReadNextTag, FailsOnTextUnterminatedCommentsAndAtTheEnd) {
    std::string tag;
    {
        ScannerOver scanner("  text<a>");
        EXPECT_FALSE(scanner->ReadNextTag(false, 500, tag));
        // The leading spaces are consumed before the failure, and the position rests on the first
        // character of the text, where a text read could take over.
        EXPECT_EQ(scanner->window()[scanner->position()], 't');
    }
    {
        ScannerOver scanner("<a><!-- never closed\n\n<b>");
        EXPECT_EQ(scanner.nextTag(), "<a>");
        // The <b> lies inside the unclosed comment, so it must not be found as a tag.
        EXPECT_FALSE(scanner->ReadNextTag(false, 500, tag));
    }
    {
        ScannerOver scanner("<b>");
        EXPECT_EQ(scanner.nextTag(), "<b>");
        EXPECT_FALSE(scanner->ReadNextTag(false, 500, tag));
    }
}

TEST(ReadNextTag, CarriageReturnAloneIsNotWhiteSpaceButCarriageReturnLineFeedIs) {
    ScannerOver crlf("<a>\r\n<b>");
    EXPECT_EQ(crlf.nextTag(), "<a>");
    std::string tag;
    EXPECT_TRUE(crlf->ReadNextTag(false, 500, tag));
    EXPECT_EQ(tag, "<b>");

    ScannerOver cr("<a>\r<b>");
    EXPECT_EQ(cr.nextTag(), "<a>");
    // A lone carriage return counts as text here, so ReadNextTag refuses it just as it refuses
    // letters.
    EXPECT_FALSE(cr->ReadNextTag(false, 500, tag));
}

TEST(ReadElementText, DropsLineBreaksKeepsInnerMarkupAndLeavesTheClosingTag) {
    ScannerOver scanner("<title>abc\ndef</title><description>a<b>c</b>d</description>");
    std::u16string text;
    EXPECT_EQ(scanner.nextTag(), "<title>");
    ASSERT_TRUE(scanner->ReadElementText("</title>", FeedEncoding::Utf8, text));
    // The line break is removed without a space in its place, so "abc" and "def" join.
    EXPECT_EQ(text, u"abcdef");
    EXPECT_EQ(scanner.nextTag(), "</title>");
    EXPECT_EQ(scanner.nextTag(), "<description>");
    ASSERT_TRUE(scanner->ReadElementText("</description>", FeedEncoding::Utf8, text));
    EXPECT_EQ(text, u"a<b>c</b>d");
    EXPECT_EQ(scanner.nextTag(), "</description>");
}

TEST(ReadElementText, CutsLongTextsAt8500CharactersAndStillFindsTheClosingTag) {
    ScannerOver scanner("<d>" + std::string(9000, 'x') + "</d><next>");
    std::u16string text;
    EXPECT_EQ(scanner.nextTag(), "<d>");
    ASSERT_TRUE(scanner->ReadElementText("</d>", FeedEncoding::Utf8, text));
    // The last 500 of the 9,000 characters are read and dropped, which is why the closing tag is
    // still next.
    EXPECT_EQ(text.size(), 8500u);
    EXPECT_EQ(scanner.nextTag(), "</d>");
    EXPECT_EQ(scanner.nextTag(), "<next>");
}

TEST(ReadElementText, FailsWhenTheFileEndsInsideTheText) {
    ScannerOver scanner("<d>never closed");
    std::u16string text;
    EXPECT_EQ(scanner.nextTag(), "<d>");
    EXPECT_FALSE(scanner->ReadElementText("</d>", FeedEncoding::Utf8, text));
    // On failure the output still holds what was read before the end, so callers must check the
    // result and not whether the text is empty.
    EXPECT_EQ(text, u"never closed");
}

// The window holds 1,000 characters; whatever the alignment of tags and texts with its edges, the same
// document must give the same results.
TEST(FeedScannerWindow, ResultsDoNotDependOnWhereTheWindowEdgesFall) {
    // Mixes characters of one, two, three and four UTF-8 bytes, so an edge can fall inside a
    // character as well as between two.
    const std::string utf8Text = "Новости\xE2\x80\x9C\xF0\x9F\x98\x80 & more <b>markup</b>";
    // With padding 960 the text starts at offset 999, and its two-byte first letter straddles
    // offset 1,000. With 995 the comment starts exactly there. The values between move that offset
    // back through the opening tag, the CDATA section and the comment.
    for (std::size_t padding = 960; padding < 1060; ++padding) {
        SCOPED_TRACE(padding);
        std::string document = "<pad>" + std::string(padding, ' ') + "<!-- c -->" +
                               "<![CDATA[ skipped ]]><t>" + utf8Text + "</t>" + std::string(padding, 'y') +
                               "<t>" + std::string(1500, 'z') + "</t><end>";
        ScannerOver scanner(document);
        std::u16string text;
        EXPECT_EQ(scanner.nextTag(), "<pad>");
        std::string tag;
        ASSERT_TRUE(scanner->ReadNextTag(false, 500, tag));
        EXPECT_EQ(tag, "<t>");
        ASSERT_TRUE(scanner->ReadElementText("</t>", FeedEncoding::Utf8, text));
        EXPECT_EQ(text, utf8Decode(utf8Text));
        EXPECT_EQ(scanner.nextTag(), "</t>");
        EXPECT_EQ(scanner.nextTag(), "<t>");
        ASSERT_TRUE(scanner->ReadElementText("</t>", FeedEncoding::Utf8, text));
        EXPECT_EQ(text, std::u16string(1500, u'z'));
        EXPECT_EQ(scanner.nextTag(), "</t>");
        EXPECT_EQ(scanner.nextTag(), "<end>");
    }
}

// A comment longer than what is left of the window is searched for its end line by line; an end that
// the window's edge cuts in two is found all the same.
TEST(FeedScannerWindow, ACommentEndCutByTheWindowEdgeIsFound) {
    // The comment's end starts at offset 7 + padding. At 990 it takes offsets 997 to 999, at 991
    // and 992 it lies across offset 1,000, and from 993 on it starts at or after it.
    for (std::size_t padding = 990; padding < 1000; ++padding) {
        SCOPED_TRACE(padding);
        ScannerOver scanner("<a><!--" + std::string(padding, ' ') + "-->\n<b>");
        EXPECT_EQ(scanner.nextTag(), "<a>");
        EXPECT_EQ(scanner.nextTag(), "<b>");
    }
}

TEST(FeedScannerWindow, ZeroBytesReadAsIfTheyWereNotThere) {
    // Built by count, since a literal holding only a zero would be appended as an empty string.
    const std::string zero(1, '\0');
    struct Case {
        const char* what;
        std::string document;
    };
    // In the second case <b> starts at offset 999, or at 998 once the zero is dropped, so it
    // crosses offset 1,000 either way.
    const Case cases[] = {
        {"at the start", zero + "<a><b>x</b>"},
        {"before the text of a window", "<a>" + zero + std::string(995, ' ') + "<b>x</b>"},
        {"inside a tag name", "<a><" + zero + "b>x</b" + zero + ">"},
        {"inside element text", "<a><b>" + zero + "x" + zero + "</b>"},
        {"inside a comment", "<a><!-- " + zero + " --" + zero + "\n--><b>x</b>"},
        {"between a carriage return and its line feed", "<a>\r" + zero + "\n<b>x</b>"},
        {"longer than a block of the file", "<a>" + std::string(200000, '\0') + "<b>x</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScannerOver scanner(c.document);
        EXPECT_EQ(scanner.nextTag(), "<a>");
        EXPECT_EQ(scanner.nextTag(), "<b>");
        std::string chunk;
        EXPECT_TRUE(scanner->ReadTextChunk("</b>", chunk));
        EXPECT_EQ(chunk, "x");
        EXPECT_EQ(scanner.nextTag(), "</b>");
    }
}

// An unknown label becomes None, so a converter lacking one of these encodings shows up as a
// failed comparison and not as access to an empty optional.
FeedEncoding Declared(std::string_view label) {
    return FeedEncoding::ForLabel(label).value_or(FeedEncoding::None);
}

TEST(DecodeDocumentText, DecodesEachDeclaredEncoding) {
    struct Case {
        FeedEncoding encoding;
        std::string bytes;
        std::u16string expected;
    };
    // None decodes like Windows-1251: the same four bytes give the same word. Each malformed byte
    // becomes one U+FFFD, as does a lead byte cut off at the end, and the text around it survives.
    // The GBK literal is split because the "b" would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {FeedEncoding::Utf8, "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", u"Ёлка"},
        {FeedEncoding::Windows1251, "\xA8\xEB\xEA\xE0", u"Ёлка"},
        {FeedEncoding::None, "\xA8\xEB\xEA\xE0", u"Ёлка"},
        {FeedEncoding::Koi8r, "\xB3\xCC\xCB\xC1", u"Ёлка"},
        {FeedEncoding::Iso8859_1, "caf\xE9", u"café"},
        {FeedEncoding::Iso8859_2, "\xA3\xF3\xBF", u"Łóż"},
        {FeedEncoding::Utf8, "bad \xC3 byte", u"bad \uFFFD byte"},
        {Declared("windows-1252"), "\x93quoted\x94 \x80 caf\xE9", u"\u201Cquoted\u201D \u20AC café"},
        {Declared("ISO-8859-15"), "\xA4 \xBD", u"\u20AC \u0153"},
        {Declared("GB2312"), "\xD6\xD0\xCE\xC4", u"中文"},
        {Declared("big5"), "\xA4\xA4\xA4\xE5", u"中文"},
        {Declared("Shift_JIS"), "\x93\xFA\x96\x7B", u"日本"},
        {Declared("EUC-JP"), "\xC6\xFC\xCB\xDC", u"日本"},
        {Declared("EUC-KR"), "\xC7\xD1\xB1\xB9", u"한국"},
        {Declared("GBK"), "a\xFF\xFF" "b \xD6", u"a\uFFFD\uFFFDb \uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeDocumentText(c.bytes, c.encoding), c.expected);
        // The second route starts from text already decoded with the ANSI code page and converts
        // it in place. It must reach the same result, malformed bytes included.
        std::u16string converted = ansiDecode(c.bytes);
        ConvertDeclaredEncoding(converted, c.encoding);
        EXPECT_EQ(converted, c.expected);
    }
}

} // namespace
} // namespace fv
