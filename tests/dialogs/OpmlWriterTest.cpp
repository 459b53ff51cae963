/*
 * Exports catalogues as OPML and checks the result in two ways: as exact text, and by reading the
 * written file back with the OPML reader. The exact text fixes the layout, the order of groups and
 * the escaping; reading back proves that the escaping loses nothing. A last test looks at the file
 * system, where an export must replace an old file completely or, on failure, leave nothing new.
 */
#include "dialogs/OpmlWriter.h"

#include "DeviceRootFixture.h"
#include "feed/OpmlReader.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueGroups.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

class OpmlWriterTest : public DeviceRootFixture {
  protected:
    // Uses EXPECT rather than ASSERT because the fatal macros return without a value and do not
    // compile in a function that returns one. After a failure the caller gets whatever was read,
    // so it checks the size before it indexes.
    OpmlEntryList writeAndReadBack() {
        const std::filesystem::path file = root() / "feeds.opml";
        EXPECT_TRUE(WriteOpmlFile(catalogue, file));
        OpmlEntryList entries;
        EXPECT_TRUE(ReadOpmlFile(entries, file));
        return entries;
    }

    AppSettings settings;
    ChannelCatalogue catalogue{settings};
};

TEST_F(OpmlWriterTest, WritesTheChannelsOfNoGroupThenEveryGroupWithItsChannels) {
    AddImportedChannel(catalogue, u"", u"News", u"http://example.com/rss?a=1&b=2");
    // A group without channels is still exported, as an outline with no children, so that it is
    // not lost.
    AddGroup(catalogue, 0, u"Misc");
    AddImportedChannel(catalogue, u"Tech", u"Gadgets", u"http://example.com/tech");

    EXPECT_EQ(OpmlDocument(catalogue),
              "<?xml version=\"1.0\"?>\n\t<opml version=\"1.0\">\n\t\t<body>\n"
              "\t\t\t<outline text=\"News\" type=\"rss\" xmlUrl=\"http://example.com/rss?a=1&amp;b=2\"/>\n"
              "\t\t\t<outline text=\"Misc\" type=\"rss\">\n"
              "\t\t\t</outline>\n"
              "\t\t\t<outline text=\"Tech\" type=\"rss\">\n"
              "\t\t\t\t<outline text=\"Gadgets\" type=\"rss\" xmlUrl=\"http://example.com/tech\"/>\n"
              "\t\t\t</outline>\n"
              "\t\t</body>\n</opml>");
}

TEST_F(OpmlWriterTest, EscapesTheCharactersThatWouldEndOrBreakAnAttribute) {
    // The attribute is enclosed in double quotes, so the apostrophe can stay as it is, and so can
    // the > sign.
    EXPECT_EQ(OpmlAttributeText(u"a&b<c>d\"e'f"), "a&amp;b&lt;c>d&quot;e'f");
    // Letters beyond ASCII are written as UTF-8 bytes and not as numeric references: 7 Cyrillic
    // letters give 14 bytes.
    EXPECT_EQ(OpmlAttributeText(u"Новости"), "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8");
}

TEST_F(OpmlWriterTest, ReadsBackTheSameGroupsTitlesAndAddresses) {
    // Listed in the order the writer uses, ungrouped channels first and then group by group, since
    // the entries are compared by index.
    const OpmlEntryList expected = {
        {u"", u"AT&T \"news\" <daily>", u"http://example.com/feed?a=1&b=\"2\"&c=<3>"},
        {u"", u"Новости: «главное»", u"http://пример.рф/новости?раздел=1&x=2"},
        {u"Tom & Jerry <\"cartoons\">", u"It's a & b", u"http://example.com/&"},
        {u"Tom & Jerry <\"cartoons\">", u"Second!", u"http://example.com/2; x"},
        {u"Группа", u"Канал <b>", u"https://example.org/atom.xml#frag"},
    };
    for (const OpmlEntry& entry : expected)
        AddImportedChannel(catalogue, entry.groupName, entry.title, entry.address);

    const OpmlEntryList entries = writeAndReadBack();

    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].groupName, expected[i].groupName) << i;
        EXPECT_EQ(entries[i].title, expected[i].title) << i;
        EXPECT_EQ(entries[i].address, expected[i].address) << i;
    }
}

TEST_F(OpmlWriterTest, ReplacesAnExistingFileWholeAndFailsWithoutTouchingAnything) {
    const std::filesystem::path file = root() / "feeds.opml";
    // Much longer than the new document, so writing over the old file without shortening it would
    // leave a tail of x that the comparison finds.
    WriteFileBytes(file, std::string(10000, 'x'));
    AddImportedChannel(catalogue, u"", u"One", u"http://example.com/1");
    ASSERT_TRUE(WriteOpmlFile(catalogue, file));
    EXPECT_EQ(ReadFileBytes(file), OpmlDocument(catalogue));

    const std::filesystem::path missingFolder = root() / "missing" / "feeds.opml";
    // The export must fail when the folder is absent, and must not create it.
    EXPECT_FALSE(WriteOpmlFile(catalogue, missingFolder));
    EXPECT_FALSE(std::filesystem::exists(missingFolder.parent_path()));
    // Counts .opml files and names starting with a tilde in the root. One is the export that
    // succeeded; a leftover working file of that naming would raise the count.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root()))
        files += entry.path().extension() == ".opml" || entry.path().filename().string().starts_with("~");
    EXPECT_EQ(files, 1u);
}

} // namespace
