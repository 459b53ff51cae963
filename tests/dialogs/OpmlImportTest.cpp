/*
 * Runs entries through the OPML import into a catalogue in memory and checks the outcome of each,
 * the resulting channels and groups, and the wording of the report. ImportOpmlEntry handles a
 * single entry and returns an outcome; ImportOpmlEntries takes a whole list, adds the outlines the
 * reader had already skipped to its counts, and keeps the name order if it is applied. The last
 * test closes the circle by writing a catalogue to a file, reading it and importing the entries
 * twice: into an empty catalogue and into the one they came from.
 */
#include "dialogs/OpmlImport.h"
#include "dialogs/OpmlWriter.h"

#include "DeviceRootFixture.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueOrder.h"
#include "store/StorageLocation.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

class OpmlImportTest : public DeviceRootFixture {
  protected:
    // Lists the titles in the present order of the channels, so one comparison checks both the
    // content and the sorting.
    std::vector<std::u16string> titles() const {
        std::vector<std::u16string> result;
        for (const ChannelRecord& channel : catalogue.channels)
            result.push_back(channel.title);
        return result;
    }

    // Must stay above catalogue: members are initialized in the order of their declaration, and
    // catalogue is constructed from settings.
    AppSettings settings;
    ChannelCatalogue catalogue{settings};
};

// The reader has decoded the references of the file once; the import takes the address as it stands.
TEST_F(OpmlImportTest, SkipsEmptyAndKnownAddressesAndDecodesNothingAgain) {
    // The title differs from that of the next entry, so the match below can come from the address
    // alone.
    AddImportedChannel(catalogue, u"", u"known", u"http://example.com/?a=1&b=2");

    EXPECT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"", u"same", u"http://example.com/?a=1&b=2"),
              OpmlImportOutcome::AlreadySubscribed);
    EXPECT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"", u"empty", u""), OpmlImportOutcome::WithoutAddress);
    EXPECT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"News", u"new", u"http://example.com/?a=1&amp;c=&lt;3&gt;"),
              OpmlImportOutcome::Added);
    EXPECT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"Other", u"again", u"http://example.com/?a=1&amp;c=&lt;3&gt;"),
              OpmlImportOutcome::AlreadySubscribed);
    // Decoded, the address added above would read just like this one. That both are added shows
    // that addresses are compared as they stand.
    EXPECT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"", u"other", u"http://example.com/?a=1&c=<3>"),
              OpmlImportOutcome::Added);

    ASSERT_EQ(catalogue.channels.size(), 3u);
    EXPECT_EQ(catalogue.channels[1].url, u"http://example.com/?a=1&amp;c=&lt;3&gt;");
    // The group Other is missing because its single entry was already subscribed: a skipped entry
    // must not leave an empty group behind.
    ASSERT_EQ(catalogue.groups.size(), 1u);
    EXPECT_EQ(catalogue.groups[0].name, u"News");
}

// Two feeds of the same title imported under the names the list gave keep those names at refresh; an
// outline that named nothing (the reader put its address in the name's place) takes the feed's title.
TEST_F(OpmlImportTest, ANameTheListGaveIsKeptAndAnAddressStandingInForOneIsNot) {
    // 19 characters of prefix and 200 letters make 219. The case below passes this address as
    // title after CapText, so the import must recognise a capped address as standing in for a
    // name, not just an identical one.
    const std::u16string longAddress = u"http://example.com/" + std::u16string(200, u'x');
    struct Case {
        std::u16string title, address;
        bool takeTitleFromFeed;
    };
    // The last case has a title that looks like an address but is not the entry's own, so it
    // counts as a name the list gave.
    const Case cases[] = {
        {u"Morning news", u"http://example.com/a", false},
        {u"http://example.com/b", u"http://example.com/b", true},
        {CapText(longAddress, kTitleCapacity), longAddress, true},
        {u"http://example.com/other", u"http://example.com/c", false},
    };
    for (const Case& test : cases) {
        ASSERT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"", test.title, test.address),
                  OpmlImportOutcome::Added);
        EXPECT_EQ(catalogue.channels.back().takeTitleFromFeed, test.takeTitleFromFeed) << std::string(
            test.address.begin(), test.address.end());
    }
}

// An address the address field cannot hold is never cut into another address: it is skipped.
TEST_F(OpmlImportTest, AnAddressLongerThanItsFieldIsSkippedAndCounted) {
    // The prefix has 19 characters, so the whole comes to kUrlCapacity - 1, the greatest length
    // that is taken. One more letter makes it too long.
    const std::u16string fits = u"http://example.com/" + std::u16string(kUrlCapacity - 1 - 19, u'a');
    const std::u16string tooLong = fits + u"a";
    EXPECT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"", u"long", tooLong),
              OpmlImportOutcome::AddressTooLong);
    EXPECT_TRUE(catalogue.channels.empty());
    EXPECT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"", u"fits", fits), OpmlImportOutcome::Added);
    // Cut to the field, tooLong would equal the address just added and be reported as already
    // subscribed. The outcome shows that the length is judged on the full address.
    EXPECT_EQ(ImportOpmlEntry(catalogue, ChannelsFolderPath(), u"", u"long", tooLong),
              OpmlImportOutcome::AddressTooLong);
    ASSERT_EQ(catalogue.channels.size(), 1u);
    EXPECT_EQ(catalogue.channels[0].url, fits);

    // The reader's own count of 2 outlines with too long addresses is added to the 1 skipped here,
    // which gives the 3 in the report.
    const OpmlImportReport report =
        ImportOpmlEntries(catalogue, {{u"", u"long", tooLong}, {u"", u"new", u"http://example.com/new"}},
                          OpmlSkippedOutlines{0, 2});
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(report.addressTooLong, 3);
    EXPECT_EQ(DescribeSkippedEntries(report), "3 entries skipped: 3 addresses too long");
    EXPECT_EQ(DescribeImport(report), "1 channel added\n3 entries skipped: 3 addresses too long");
}

TEST_F(OpmlImportTest, ImportsEveryEntryGroupedAsInTheListAndKeepsTheNameOrder) {
    AddImportedChannel(catalogue, u"", u"m", u"http://example.com/m");
    // The name order is applied before the import, so the new channels have to be sorted in among
    // the existing ones and also get a place in the custom order that lies behind it.
    ApplyNameOrder(catalogue);
    const OpmlEntryList entries = {{u"News", u"z", u"http://example.com/z"},
                                   {u"", u"a", u"http://example.com/a"},
                                   {u"News", u"b", u"http://example.com/b"},
                                   {u"", u"dup", u"http://example.com/m"}};

    // The 2 outlines the reader found without an address join the 1 duplicate in the list, hence 3
    // skipped although the list itself holds 4 entries of which 3 are added.
    const OpmlImportReport report = ImportOpmlEntries(catalogue, entries, OpmlSkippedOutlines{2});
    EXPECT_EQ(report.added, 3);
    EXPECT_EQ(report.alreadySubscribed, 1);
    EXPECT_EQ(report.withoutAddress, 2);
    EXPECT_EQ(DescribeSkippedEntries(report), "3 entries skipped: 1 already subscribed, 2 without a feed address");
    EXPECT_EQ(DescribeImport(report),
              "3 channels added\n3 entries skipped: 1 already subscribed, 2 without a feed address");

    ASSERT_TRUE(IsNameOrderApplied(catalogue));
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"a", u"b", u"m", u"z"}));
    ASSERT_EQ(catalogue.groups.size(), 1u);
    const std::int32_t news = catalogue.groups[0].id;
    // In name order the channels are a, b, m, z, so positions 1 and 3 are the two entries of News.
    // They share one group although an ungrouped entry stands between them in the list.
    EXPECT_EQ(catalogue.channels[1].groupId, news);
    EXPECT_EQ(catalogue.channels[3].groupId, news);
    // Group id 0 means that the channel belongs to no group.
    EXPECT_EQ(catalogue.channels[0].groupId, 0);
    // The custom order keeps m first, as it was there before, and then has the new channels in the
    // order of the list: z, a, b.
    RestoreCustomOrder(catalogue);
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"m", u"z", u"a", u"b"}));
}

TEST(DescribeSkippedEntries, NamesEachReasonThatOccurred) {
    EXPECT_EQ(DescribeSkippedEntries({}), "");
    // The first number counts added channels and must not enter the sum: 5 added and 1 known still
    // read as 1 entry skipped.
    EXPECT_EQ(DescribeSkippedEntries({5, 1, 0}), "1 entry skipped: 1 already subscribed");
    EXPECT_EQ(DescribeSkippedEntries({0, 0, 2}), "2 entries skipped: 2 without a feed address");
    EXPECT_EQ(DescribeSkippedEntries({0, 0, 0, 1}), "1 entry skipped: 1 address too long");
    EXPECT_EQ(DescribeSkippedEntries({1, 1, 1, 1}),
              "3 entries skipped: 1 already subscribed, 1 without a feed address, 1 address too long");
}

// Export then import gives back every title and address byte for byte, into an empty catalogue as into
// the one exported, which stays unchanged.
TEST_F(OpmlImportTest, ExportThenImportGivesBackEveryTitleAndAddress) {
    // Several texts look like references themselves. Decoding once too often would turn Tom &amp;
    // Jerry into Tom & Jerry, and one escape too few would do the same. Tab, line feed and return
    // are there because XML turns them into spaces when they stand raw in an attribute. The
    // ungrouped channels come first, as the writer puts them first and the results are compared by
    // index.
    const OpmlEntryList channels = {
        {u"", u"Query", u"http://example.com/feed?a=1&b=2;c=3"},
        {u"", u"Tom &amp; Jerry", u"http://example.com/?q=&amp;"},
        {u"", u"&copy; 2006 &nbsp;&#169;", u"http://example.com/&copy;"},
        {u"&lt;Group&gt; & co", u"AT&T; \"quoted\" 'single' <b>", u"http://example.com/a&lt;b"},
        {u"&lt;Group&gt; & co", u"Tab\there, line\nfeed, return\r", u"http://example.com/\u00e9?x=\u4e2d"},
        {u"\u0413\u0440\u0443\u043f\u043f\u0430", u"\U0001F600 &#x1F600;", u"http://example.com/&#38;"},
    };
    for (const OpmlEntry& channel : channels)
        AddImportedChannel(catalogue, channel.groupName, channel.title, channel.address);
    const std::filesystem::path file = root() / "export.opml";
    ASSERT_TRUE(WriteOpmlFile(catalogue, file));

    OpmlEntryList entries;
    ASSERT_TRUE(ReadOpmlFile(entries, file));
    // A second, empty catalogue is needed because in the exported one every address is already
    // known.
    ChannelCatalogue fresh{settings};
    EXPECT_EQ(ImportOpmlEntries(fresh, entries).added, static_cast<int>(channels.size()));
    ASSERT_EQ(fresh.channels.size(), channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        EXPECT_EQ(fresh.channels[i].title, channels[i].title) << i;
        EXPECT_EQ(fresh.channels[i].url, channels[i].address) << i;
    }
    ASSERT_EQ(fresh.groups.size(), catalogue.groups.size());
    for (std::size_t i = 0; i < fresh.groups.size(); ++i)
        EXPECT_EQ(fresh.groups[i].name, catalogue.groups[i].name);

    // Copies taken before the second import, so that the comparison afterwards covers whole
    // records and their order, not just the counts.
    const std::vector<ChannelRecord> before = catalogue.channels;
    const std::vector<GroupRecord> groupsBefore = catalogue.groups;
    const OpmlImportReport again = ImportOpmlEntries(catalogue, entries);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.alreadySubscribed, static_cast<int>(channels.size()));
    EXPECT_EQ(catalogue.channels, before);
    EXPECT_EQ(catalogue.groups, groupsBefore);
}

} // namespace
