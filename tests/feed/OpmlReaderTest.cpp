/*
 * Writes OPML documents as strings to temporary files, reads them back with ReadOpmlFile and
 * compares the resulting entries with an expected list. Entries() flattens the reader's list into
 * comparable Entry values, so one comparison checks order, count and fields together, and PrintTo
 * makes a mismatch readable. The fixture's Read() supplies a new file per call. Other tests read
 * fixture files, call IsOpmlRootTag directly, or walk an optional corpus folder. Together they pin
 * the limits of 99 characters for titles and 1023 for addresses, the group nesting, and what
 * remains in the list when reading fails.
 */
#include "feed/OpmlReader.h"

#include "CorpusFolder.h"
#include "TempDir.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fv {
namespace {

// A comparable copy of the three fields the tests check. The defaulted operator== lets whole
// vectors be compared, so a surplus, lost or reordered entry fails as surely as a wrong field.
struct Entry {
    std::u16string group;
    std::u16string title;
    std::u16string address;
    bool operator==(const Entry&) const = default;
};

// Keeps the order of the list, which the tests rely on: the expected vectors are written in
// document order.
std::vector<Entry> Entries(const OpmlEntryList& list) {
    std::vector<Entry> entries;
    for (const OpmlEntry& e : list)
        entries.push_back({e.groupName, e.title, e.address});
    return entries;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Entry. Without it a failed comparison would print the raw bytes of the struct instead of its
// strings.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{" << testing::PrintToString(e.group) << ", " << testing::PrintToString(e.title) << ", "
        << testing::PrintToString(e.address) << "}";
}

class OpmlReaderTest : public testing::Test {
  protected:
    // Reads a document written to a file of its own.
    bool Read(std::string_view document, OpmlEntryList& list, OpmlSkippedOutlines* skipped = nullptr) {
        // The counter is raised before use, so the first document of a test is list1.opml and the
        // next list2.opml. A test that reads several documents therefore never reads the bytes of
        // an earlier one.
        const auto path = dir_ / ("list" + std::to_string(++files_) + ".opml");
        WriteFileBytes(path, document);
        return ReadOpmlFile(list, path, skipped);
    }

    TempDir dir_;
    // GoogleTest builds a new fixture object for each test, so the count starts at 0 every time.
    int files_ = 0;
};

// The last outline has neither text nor title, and its address is expected as its title. The three
// outlines after the Tech group have an empty group name because that group's closing tag has
// already been read.
TEST_F(OpmlReaderTest, ReadsGroupsAndChannelsInDocumentOrder) {
    OpmlEntryList list;
    ASSERT_TRUE(Read(R"(<?xml version="1.0" encoding="utf-8"?>
<opml version="1.0">
<head><title>Channels</title></head>
<body>
<outline text="News" type="rss">
  <outline text="First" type="rss" xmlUrl="http://a.example/rss"/>
  <outline text="Second" type="rss" xmlUrl="http://b.example/rss"></outline>
  <outline text="Third" type="rss" xmlUrl="http://c.example/rss"/>
</outline>
<outline text="Empty" type="rss">
</outline>
<outline text="Tech" type="rss">
  <outline text="Fourth" type="rss" xmlUrl="http://d.example/rss" />
</outline>
<outline text="Top" type="rss" xmlUrl="http://top.example/feed"/>
<outline text="No type" xmlUrl="http://notype.example/"/>
<outline text="Upper case type" type="RSS" xmlUrl="http://upper.example/"/>
<outline type="rss" xmlUrl="http://untitled.example/"/>
</body>
</opml>
)",
                     list));
    // Groups follow the nesting: the closing tag of a channel does not end its group. An empty group
    // gives no entry; an outline with an address is a channel whatever its type.
    const std::vector<Entry> expected = {
        {u"News", u"First", u"http://a.example/rss"},
        {u"News", u"Second", u"http://b.example/rss"},
        {u"News", u"Third", u"http://c.example/rss"},
        {u"Tech", u"Fourth", u"http://d.example/rss"},
        {u"", u"Top", u"http://top.example/feed"},
        {u"", u"No type", u"http://notype.example/"},
        {u"", u"Upper case type", u"http://upper.example/"},
        {u"", u"http://untitled.example/", u"http://untitled.example/"},
    };
    EXPECT_EQ(Entries(list), expected);
}

// The group name is given as UTF-8 bytes, two per Cyrillic letter, so 14 bytes must become 7
// UTF-16 units. The references are decoded in the title and in the address alike: "?a=1&amp;b=2"
// becomes "?a=1&b=2".
TEST_F(OpmlReaderTest, DecodesUtf8AndEntities) {
    OpmlEntryList list;
    ASSERT_TRUE(
        Read("<opml version=\"2.0\"><body>\n"
             "<outline text=\"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8\" type=\"rss\">\n"
             "<outline text=\"Tom &amp; Jerry\" type=\"rss\" xmlUrl=\"http://x.example/?a=1&amp;b=2\"/>\n"
             "</outline></body></opml>",
             list));
    const std::vector<Entry> expected = {{u"Новости", u"Tom & Jerry", u"http://x.example/?a=1&b=2"}};
    EXPECT_EQ(Entries(list), expected);
}

TEST_F(OpmlReaderTest, ReadsAttributeValuesAsWritten) {
    // Longer than the 99 characters a title keeps, so the expected value below is the first 99 of
    // these 150.
    const std::string longTitle(150, 't');
    const std::string longAddress = "http://long.example/" + std::string(1023 - 20, 'a');
    OpmlEntryList list;
    ASSERT_TRUE(
        Read("<opml version=\"2.0\">\r\n<body>\r\n"
             // The text names the channel; the title only when there is no text.
             "<outline text=\"Old\" title=\"New\" type=\"rss\" xmlUrl=\"http://1.example/\"/>\r\n"
             "<outline title=\"Old\" text=\"New\" type=\"rss\" xmlUrl=\"http://2.example/\"/>\r\n"
             // Attributes on lines of their own, and spaces around "=".
             "<outline text = \"Spaced\"\r\n\ttype=\"rss\"\r\n\txmlUrl=\"http://3.example/\"\r\n/>\r\n"
             // Single quotes are quotes too; a double quote inside them is a character.
             "<outline text='Single \"quoted\"' type=\"rss\" xmlUrl=\"http://4.example/\"/>\r\n"
             "<outline text=\"" +
                 longTitle + "\" type=\"rss\" xmlUrl=\"" + longAddress +
                 "\"/>\r\n"
                 "</body>\r\n</opml>\r\n",
             list));
    // The first two rows show that the order of the attributes does not matter: "text" wins over
    // "title" whether it comes first or second.
    const std::vector<Entry> expected = {
        {u"", u"Old", u"http://1.example/"},
        {u"", u"New", u"http://2.example/"},
        {u"", u"Spaced", u"http://3.example/"},
        {u"", u"Single \"quoted\"", u"http://4.example/"},
        {u"", std::u16string(99, u't'),
         std::u16string(u"http://long.example/") + std::u16string(1023 - 20, u'a')},
    };
    EXPECT_EQ(Entries(list), expected);
}

// Subscription lists as other programs write them, one small file per shape.
TEST(OpmlReaderShapes, ReadsListsOfOtherPrograms) {
    // One fixture file with the entries it must give, in document order, and the number of
    // outlines the reader must count as having no feed address.
    struct Shape {
        const char* file;
        std::vector<Entry> entries;
        int withoutFeedAddress;
    };
    // Groups do not add up along the nesting: a channel takes the name of its innermost group. In
    // the first file Verge follows the closed Linux folder and belongs to Tech again, so the
    // reader has to return to the outer name. The encoding rows expect the same UTF-16 text
    // whatever bytes the file uses.
    const Shape shapes[] = {
        {"nested-folders.opml",
         {{u"Tech", u"Ars", u"http://ars.example/rss"},
          {u"Linux", u"LWN", u"http://lwn.example/rss"},
          {u"Linux", u"Phoronix", u"http://phoronix.example/rss"},
          {u"Tech", u"Verge", u"http://verge.example/rss"},
          {u"", u"Loose", u"http://loose.example/rss"}},
         0},
        {"types-and-titles.opml",
         {{u"", u"No type", u"http://a.example/"},
          {u"", u"Upper case", u"http://b.example/"},
          {u"", u"Atom type", u"http://c.example/atom"},
          {u"", u"Title only", u"http://d.example/"},
          {u"", u"http://e.example/", u"http://e.example/"}},
         0},
        {"single-quotes.opml",
         {{u"Blogs \"daily\"", u"It's", u"http://a.example/?x=1&y=2"},
          {u"Blogs \"daily\"", u"Two", u"http://b.example/"}},
         0},
        {"windows-1252.opml", {{u"Caf\u00e9 \u201cnews\u201d", u"\u20ac prices", u"http://a.example/"}}, 0},
        {"iso-8859-1.opml", {{u"", u"D\u00e9j\u00e0 vu", u"http://a.example/\u00e9"}}, 0},
        {"utf-16-bom.opml", {{u"\u0413\u0440\u0443\u043f\u043f\u0430", u"\u041a\u0430\u043d\u0430\u043b", u"http://a.example/"}}, 0},
        {"links-and-empty-addresses.opml", {{u"", u"Feed", u"http://feed.example/"}}, 3},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.file);
        OpmlEntryList list;
        // Declared inside the loop so that each file is counted from a fresh value.
        OpmlSkippedOutlines skipped;
        // EXPECT rather than ASSERT, so that one failing file does not keep the remaining shapes
        // from being checked; SCOPED_TRACE names the file in the failure.
        EXPECT_TRUE(ReadOpmlFile(list, std::filesystem::path(FV_FIXTURES_DIR) / "opml" / shape.file, &skipped));
        EXPECT_EQ(Entries(list), shape.entries);
        EXPECT_EQ(skipped.withoutFeedAddress, shape.withoutFeedAddress);
    }
}

// A value of any length costs bounded memory: a title is cut to its field once decoded, an address too
// long for its field is skipped; a deep nesting of outlines is followed to its end.
TEST_F(OpmlReaderTest, BoundsLongValuesAndDeepNesting) {
    // Opens 3000 groups named g0 to g2999 inside one another, far more than the reader keeps names
    // for.
    std::string document = "<opml version=\"2.0\"><body>";
    for (int i = 0; i < 3000; ++i)
        document += "<outline text=\"g" + std::to_string(i) + "\">";
    // The title is 99 x, then "&amp;" and 95 spaces, because replace() swaps the first five spaces
    // for the five characters of the reference. The cut after 99 characters thus falls right
    // before the reference, and neither "&" nor a part of it may show up in the title.
    document += "<outline text=\"" + std::string(99, 'x') + std::string(100, ' ').replace(0, 5, "&amp;") +
                "\" xmlUrl=\"http://a.example/\"/>";
    // About five million characters in a single value. The outline must be counted as too long,
    // and the reader must still find the tags after it.
    document += "<outline text=\"long\" xmlUrl=\"http://a.example/" + std::string(5000000, 'a') + "\"/>";
    for (int i = 0; i < 3000; ++i)
        document += "</outline>";
    // Comes after all 3000 closing tags. Its group is empty only if the levels beyond the last
    // kept name were counted too; otherwise the closing tags would run ahead of the nesting.
    document += "<outline text=\"top\" xmlUrl=\"http://top.example/\"/></body></opml>";
    OpmlEntryList list;
    OpmlSkippedOutlines skipped;
    ASSERT_TRUE(Read(document, list, &skipped));
    // An ASSERT, because the lines below index the entries 0 and 1.
    ASSERT_EQ(list.size(), 2u);
    // Names are kept for the first 1000 levels, g0 to g999. A channel deeper than that gets the
    // last kept name, not an empty one.
    EXPECT_EQ(list[0].groupName, u"g999") << "the innermost group kept";
    EXPECT_EQ(list[0].title, std::u16string(99, u'x'));
    EXPECT_EQ(skipped.addressTooLong, 1);
    EXPECT_EQ(Entries(list)[1], (Entry{u"", u"top", u"http://top.example/"}));
}

// An address is never cut into another one: what fits the address field once decoded is read whole,
// a longer one is skipped and counted.
TEST_F(OpmlReaderTest, SkipsAndCountsAddressesLongerThanTheirField) {
    // 20 characters long, so "exactly the field" adds 1003 and "one character more" adds 1004.
    const std::string base = "http://a.example/?q=";
    struct Case {
        const char* what;
        std::string xmlUrl;
        std::u16string address; // empty: skipped as too long
    };
    // The third case has 1027 characters as written but 1023 once "&amp;" has become "&": 20 + 2 +
    // 1001. The limit must therefore be applied to the decoded length. The fourth case decodes to
    // 1121 and stays too long.
    const Case cases[] = {
        {"exactly the field", base + std::string(1023 - base.size(), 'a'),
         u"http://a.example/?q=" + std::u16string(1023 - base.size(), u'a')},
        {"one character more", base + std::string(1024 - base.size(), 'a'), u""},
        {"fits once its references are decoded", base + "x&amp;" + std::string(1021 - base.size(), 'a'),
         u"http://a.example/?q=x&" + std::u16string(1021 - base.size(), u'a')},
        {"too long once decoded", base + std::string(1100, 'a') + "&amp;", u""},
        {"longer than any reference could shorten", base + std::string(20000, 'a'), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpmlEntryList list;
        OpmlSkippedOutlines skipped;
        // The second outline follows directly, so each case also shows that reading goes on in the
        // right place after an address was kept or skipped.
        ASSERT_TRUE(Read("<opml version=\"1.0\"><body><outline text=\"t\" xmlUrl=\"" + c.xmlUrl +
                             "\"/><outline text=\"next\" xmlUrl=\"http://next.example/\"/></body></opml>",
                         list, &skipped));
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back().address, u"http://next.example/");
        EXPECT_EQ(skipped.addressTooLong, c.address.empty() ? 1 : 0);
        if (!c.address.empty()) {
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list[0].address, c.address);
        } else {
            EXPECT_EQ(list.size(), 1u);
        }
    }
}

// Builds 8 groups and 392 channels whose lines differ in length, so that tags, names and values
// fall on many different offsets of the text being read. A value broken or lost at a boundary
// shows up as a difference from the expected list.
TEST_F(OpmlReaderTest, ReadsLongListsAcrossTheScannerWindow) {
    std::string document = "<opml version=\"2.0\"><head><title>Many</title></head><body>\n";
    std::vector<Entry> expected;
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        // The periods 37 and 300 differ from the group size of 50, so the lengths do not repeat in
        // step with the groups.
        const std::string padding(static_cast<std::size_t>(i % 37), ' ');
        if (i % 50 == 0) {
            // Closes the previous group before opening the next. At i = 0 no group is open yet, so
            // the document begins with an unmatched closing tag, which the reader has to pass over
            // without ending the body or spoiling the groups after it.
            document += "</outline><outline text=\"Group " + n + "\" type=\"rss\">\n";
            continue;
        }
        document += "<outline description=\"" + std::string(static_cast<std::size_t>(i % 300), 'd') +
                    "\" text=\"Channel " + n + "\"" + padding + " type=\"rss\" xmlUrl=\"http://" + n +
                    ".example/feed\"/>\n";
        // Rounds down to the number of the group opened last: i = 137 gives 137 - 37 = 100, so
        // "Group 100".
        const std::string group = "Group " + std::to_string(i - i % 50);
        // The iterator constructor widens char by char, which is correct here because the strings
        // are plain ASCII.
        expected.push_back({std::u16string(group.begin(), group.end()),
                            u"Channel " + std::u16string(n.begin(), n.end()),
                            u"http://" + std::u16string(n.begin(), n.end()) + u".example/feed"});
    }
    document += "</outline></body></opml>\n";
    OpmlEntryList list;
    ASSERT_TRUE(Read(document, list));
    EXPECT_EQ(Entries(list), expected);
}

// Each rejected document lacks one thing: the version attribute of the root, the body, a body with
// content, any text at all, or the file itself.
TEST_F(OpmlReaderTest, RejectsFilesWithoutTheExpectedStructure) {
    OpmlEntryList list;
    EXPECT_FALSE(
        Read("<opml><body><outline text=\"A\" type=\"rss\" xmlUrl=\"http://a/\"/></body></opml>", list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(Read("<opml version=\"2.0\"><head></head></opml>", list));
    EXPECT_FALSE(Read("<opml version=\"2.0\"><body/></opml>", list));
    // The body is known by its name, also with a space or attributes in its tag.
    EXPECT_TRUE(Read("<opml version=\"2.0\"><body ><outline text=\"A\" type=\"rss\" xmlUrl=\"http://a/\"/>"
                     "</body></opml>",
                     list));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(Read("", list));
    EXPECT_FALSE(ReadOpmlFile(list, dir_ / "missing.opml"));
}

// A false result does not mean an empty list: the entries completed before the end of the file
// stay in it, so a caller has to look at both.
TEST_F(OpmlReaderTest, KeepsTheEntriesReadBeforeTheFileEnds) {
    OpmlEntryList list;
    EXPECT_FALSE(Read("<opml version=\"2.0\"><body>\n"
                      "<outline text=\"A\" type=\"rss\" xmlUrl=\"http://a.example/\"/>\n"
                      "<outline text=\"B\" type=\"rss\" xmlUrl=\"http://b.example/\"/>\n",
                      list));
    const std::vector<Entry> expected = {{u"", u"A", u"http://a.example/"},
                                         {u"", u"B", u"http://b.example/"}};
    EXPECT_EQ(Entries(list), expected);

    // The file ends inside a quoted value.
    EXPECT_FALSE(Read("<opml version=\"2.0\"><body>\n"
                      "<outline text=\"A\" type=\"rss\" xmlUrl=\"http://a.example/\"/>\n"
                      "<outline text=\"B\" type=\"rss\" xmlUrl=\"http://b.exa",
                      list));
    // The same list held two entries before this call. One entry now means that reading starts the
    // list anew instead of appending, and that the outline cut off inside its address was not
    // added.
    EXPECT_EQ(list.size(), 1u);
}

// The name must match as a whole and in lower case, so "opmlx" and "OPML" fail. The version must
// be an attribute with a value, but may come after others, have spaces around "=" and use single
// quotes; its number is not restricted to 2.0.
TEST(IsOpmlRootTag, NeedsTheNameAndAVersion) {
    EXPECT_TRUE(IsOpmlRootTag("<opml version=\"2.0\">"));
    EXPECT_TRUE(IsOpmlRootTag("<opml xmlns:x=\"u\" version = '1.1'>"));
    EXPECT_FALSE(IsOpmlRootTag("<opml>"));
    EXPECT_FALSE(IsOpmlRootTag("<opml version>"));
    EXPECT_FALSE(IsOpmlRootTag("<OPML version=\"2.0\">"));
    EXPECT_FALSE(IsOpmlRootTag("<opmlx version=\"2.0\">"));
    EXPECT_FALSE(IsOpmlRootTag("<head version=\"2.0\">"));
    EXPECT_FALSE(IsOpmlRootTag(""));
}

// Subscription lists written by other programs, well-formed or not, are read without harm.
TEST(OpmlReaderCorpus, ReadsEverySampleWithoutHarm) {
    // The corpus is optional: without the folder the test is skipped, not failed.
    const std::filesystem::path corpus = CorpusFolder();
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no corpus folder";
    int files = 0;
    int accepted = 0;
    int entries = 0;
    // Each source folder may be absent on its own; the others are still read.
    for (const char* source : {"node-opmlparser", "opml-parser-java", "opml-rs"}) {
        if (!std::filesystem::is_directory(corpus / source))
            continue;
        for (const auto& item : std::filesystem::recursive_directory_iterator(corpus / source)) {
            const auto extension = item.path().extension();
            if (!item.is_regular_file() || (extension != ".opml" && extension != ".xml"))
                continue;
            OpmlEntryList list;
            // The result is only counted, not checked, since a malformed sample may rightly be
            // refused. The limits below are checked in either case, because a refused file can
            // leave entries too.
            const bool read = ReadOpmlFile(list, item.path());
            for (const OpmlEntry& entry : list) {
                // The same bounds as in the tests above, here for arbitrary input. Title and
                // address are never empty: an outline without an address gives no entry, and one
                // without a name takes its address as title.
                EXPECT_LE(entry.groupName.size(), 99u) << item.path();
                EXPECT_LE(entry.title.size(), 99u) << item.path();
                EXPECT_LE(entry.address.size(), 1023u) << item.path();
                EXPECT_FALSE(entry.title.empty()) << item.path();
                EXPECT_FALSE(entry.address.empty()) << item.path();
            }
            // The one sample with known content. It guards against a reader that stays within the
            // limits only because it reads nothing.
            if (item.path().filename() == "top100.opml") {
                EXPECT_TRUE(read);
                ASSERT_FALSE(list.empty());
                EXPECT_EQ(list.front().title, u"TechCrunch");
                EXPECT_EQ(list.front().address, u"http://feeds.feedburner.com/Techcrunch");
            }
            ++files;
            accepted += read ? 1 : 0;
            entries += static_cast<int>(list.size());
        }
    }
    std::printf("opml corpus: %d files, %d read, %d entries\n", files, accepted, entries);
    // A folder without matching files would otherwise pass without having checked anything.
    if (files == 0)
        GTEST_SKIP() << "no subscription lists in the corpus folder";
}

} // namespace
} // namespace fv
