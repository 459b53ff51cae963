#include "dialogs/OpmlImport.h"

#include "../store/DeviceRootFixture.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueOrder.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

class OpmlImportTest : public DeviceRootFixture {
  protected:
    std::vector<std::u16string> titles() const {
        std::vector<std::u16string> result;
        for (const ChannelRecord& channel : catalogue.channels)
            result.push_back(channel.title);
        return result;
    }

    AppSettings settings;
    ChannelCatalogue catalogue{settings};
};

TEST_F(OpmlImportTest, SkipsEmptyAndKnownAddressesAfterDecodingThem) {
    AddImportedChannel(catalogue, u"", u"known", u"http://example.com/?a=1&b=2");

    EXPECT_FALSE(ImportOpmlEntry(catalogue, u"", u"same", u"http://example.com/?a=1&amp;b=2"));
    EXPECT_FALSE(ImportOpmlEntry(catalogue, u"", u"empty", u""));
    EXPECT_FALSE(ImportOpmlEntry(catalogue, u"", u"empty once decoded", u"&#0;"));
    EXPECT_TRUE(ImportOpmlEntry(catalogue, u"News", u"new", u"http://example.com/?a=1&amp;c=&lt;3&gt;"));
    EXPECT_FALSE(ImportOpmlEntry(catalogue, u"Other", u"again", u"http://example.com/?a=1&c=<3>"));

    ASSERT_EQ(catalogue.channels.size(), 2u);
    EXPECT_EQ(catalogue.channels[1].url, u"http://example.com/?a=1&c=<3>");
    ASSERT_EQ(catalogue.groups.size(), 1u);
    EXPECT_EQ(catalogue.groups[0].name, u"News");
}

TEST_F(OpmlImportTest, AnOverlongAddressIsKnownByItsStoredPart) {
    const std::u16string address = u"http://example.com/" + std::u16string(2000, u'a');
    EXPECT_TRUE(ImportOpmlEntry(catalogue, u"", u"long", address));
    EXPECT_FALSE(ImportOpmlEntry(catalogue, u"", u"long", address));
    EXPECT_EQ(catalogue.channels[0].url.size(), kUrlCapacity - 1);
}

TEST_F(OpmlImportTest, ImportsEveryEntryGroupedAsInTheListAndKeepsTheNameOrder) {
    AddImportedChannel(catalogue, u"", u"m", u"http://example.com/m");
    ApplyNameOrder(catalogue);
    const OpmlEntryList entries = {{u"News", u"z", u"http://example.com/z"},
                                   {u"", u"a", u"http://example.com/a"},
                                   {u"News", u"b", u"http://example.com/b"},
                                   {u"", u"dup", u"http://example.com/m"}};

    EXPECT_EQ(ImportOpmlEntries(catalogue, entries), 3);

    ASSERT_TRUE(IsNameOrderApplied(catalogue));
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"a", u"b", u"m", u"z"}));
    ASSERT_EQ(catalogue.groups.size(), 1u);
    const std::int32_t news = catalogue.groups[0].id;
    EXPECT_EQ(catalogue.channels[1].groupId, news);
    EXPECT_EQ(catalogue.channels[3].groupId, news);
    EXPECT_EQ(catalogue.channels[0].groupId, 0);
    RestoreCustomOrder(catalogue);
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"m", u"z", u"a", u"b"}));
}

} // namespace
