/*
 * Exercises the item files of channels: loading the current channel's items, marking them, and
 * merging freshly fetched items into the known ones. Each channel folder has an items_info.dt, and
 * a refresh leaves its result beside it as new_items.dt, which a merge consumes. The tests write
 * these files directly, call the catalogue and read the files back. Merges may run in the
 * background, so a test has to wait for them, or release the catalogue, before it looks at the
 * files.
 */
#include "CatalogueFixture.h"
#include "ItemFileBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

class CatalogueItemsTest : public CatalogueFixture {
  protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        addChannel(u"", u"feed");
        // The path is built from the folder name that the channel received when it was added, so
        // the channel has to come first.
        itemsInfo = ChannelItemsPath(GetContentLocation(), catalogue.channels[0].folderName);
        std::filesystem::create_directories(itemsInfo.parent_path());
    }

    std::filesystem::path itemsInfo;
};

TEST_F(CatalogueItemsTest, LoadingTheCurrentItemsSetsTheAllReadFlag) {
    // Loading fails both when no channel is current and when the current channel has no item file
    // yet. In the second case the item list is left empty.
    EXPECT_FALSE(LoadCurrentItems(catalogue));

    catalogue.currentChannel = 0;
    EXPECT_FALSE(LoadCurrentItems(catalogue));
    EXPECT_TRUE(catalogue.items.empty());

    // The number passed before the items is the file's count of unread items: 1 here because b has
    // read flag 0, and 0 below where the only item is read. The channel's all-read flag follows
    // from the loaded file.
    WriteItemFile(itemsInfo, 1, {Titled(u"a", 1), Titled(u"b", 0)});
    ASSERT_TRUE(LoadCurrentItems(catalogue));
    EXPECT_EQ(catalogue.items.size(), 2u);
    EXPECT_FALSE(catalogue.channels[0].allRead);

    WriteItemFile(itemsInfo, 0, {Titled(u"a", 1)});
    ASSERT_TRUE(LoadCurrentItems(catalogue));
    EXPECT_EQ(catalogue.items.size(), 1u);
    EXPECT_TRUE(catalogue.channels[0].allRead);
}

TEST_F(CatalogueItemsTest, MarkingReadWritesTheFileOnlyWhenTheMarkChanges) {
    WriteItemFile(itemsInfo, 1, {Titled(u"a", 1), Titled(u"b", 0)});
    catalogue.currentChannel = 0;
    ASSERT_TRUE(LoadCurrentItems(catalogue));
    const std::string before = ReadFileBytes(itemsInfo);

    // The last argument is true to mark an item unread and false to mark it read. Item 0 is
    // already read, and 2 and -1 lie outside the two items, so the file must stay identical byte
    // for byte.
    SetItemRead(catalogue, 0, false);
    SetItemRead(catalogue, 2, true);
    SetItemRead(catalogue, -1, true);
    EXPECT_EQ(ReadFileBytes(itemsInfo), before);

    // This reads the last unread item, so the stored count drops from 1 to 0 and the channel
    // becomes all read. Marking item 0 unread afterwards reverses both.
    SetItemRead(catalogue, 1, false);
    EXPECT_TRUE(catalogue.channels[0].allRead);
    EXPECT_EQ(ReadItems(itemsInfo), (std::vector<TestItem>{Titled(u"a", 1), Titled(u"b", 1)}));
    EXPECT_EQ(ReadItemFileCount(itemsInfo), 0);

    SetItemRead(catalogue, 0, true);
    EXPECT_FALSE(catalogue.channels[0].allRead);
    EXPECT_EQ(catalogue.items[0].readFlag, 0);
    EXPECT_EQ(ReadItems(itemsInfo), (std::vector<TestItem>{Titled(u"a", 0), Titled(u"b", 1)}));
    EXPECT_EQ(ReadItemFileCount(itemsInfo), 1);
}

// A channel whose mode is Default takes the mode from the settings, where 1 acts as Synchronize
// and 2 as ClearRead. Any other mode of its own overrides the setting.
struct MergeCase {
    RefreshMode channelMode;
    std::uint8_t defaultMode;
    bool inBackground;
    std::vector<std::u16string> expectedTitles;
};

class MergeChannelItemsTest : public CatalogueItemsTest, public testing::WithParamInterface<MergeCase> {};

// Known: read r, unread u; new: n. Synchronize keeps only n, ClearRead n u, ClearAll n.
TEST_P(MergeChannelItemsTest, MergesByTheChannelsModeOrTheDefault) {
    const MergeCase& merge = GetParam();
    catalogue.channels[0].refreshMode = merge.channelMode;
    settings.defaultRefreshMode = merge.defaultMode;
    WriteItemFile(itemsInfo, 1, {Titled(u"r", 1), Titled(u"u", 0)});
    WriteItemFile(itemsInfo.parent_path() / "new_items.dt", 1, {Titled(u"n", 0)});

    MergeChannelItems(catalogue, 0, merge.inBackground);
    // Background cases have only started their merge at this point, and reading the files earlier
    // would race with it.
    catalogue.backgroundMerges.waitForAll();

    std::vector<std::u16string> titles;
    for (const TestItem& item : ReadItems(itemsInfo))
        titles.push_back(item.title.value_or(u""));
    // New items come before the kept ones, so the order of the titles matters too.
    EXPECT_EQ(titles, merge.expectedTitles);
    EXPECT_FALSE(std::filesystem::exists(itemsInfo.parent_path() / "new_items.dt"));
}

// In the last row the setting 2 would have kept the unread u. Its absence shows that the channel's
// own ClearAll was used.
INSTANTIATE_TEST_SUITE_P(Modes, MergeChannelItemsTest,
                         testing::Values(MergeCase{RefreshMode::Default, 2, false, {u"n", u"u"}},
                                         MergeCase{RefreshMode::Default, 1, true, {u"n"}},
                                         MergeCase{RefreshMode::ClearRead, 3, false, {u"n", u"u"}},
                                         MergeCase{RefreshMode::ClearAll, 2, true, {u"n"}}));

TEST_F(CatalogueItemsTest, ReleasingTheCatalogueWaitsForItsBackgroundMerges) {
    std::vector<std::filesystem::path> itemFiles;
    {
        // The inner block sets the lifetime: the catalogue is destroyed at its end, while merges
        // may still be running. The settings outlive it.
        ChannelCatalogue released(settings);
        for (int channel = 0; channel < 12; ++channel) {
            AddImportedChannel(released, u"", u"feed",
                               u"http://example.com/" + std::u16string(1, char16_t(u'a' + channel)));
            const std::filesystem::path path =
                ChannelItemsPath(GetContentLocation(), released.channels.back().folderName);
            std::filesystem::create_directories(path.parent_path());
            std::vector<TestItem> known;
            // Two hundred old items for each of twelve channels give the merges enough work to
            // overlap with the release.
            for (int item = 0; item < 200; ++item)
                known.push_back(Titled(u"old", 1));
            WriteItemFile(path, 0, known);
            WriteItemFile(path.parent_path() / "new_items.dt", 1, {Titled(u"new", 0)});
            itemFiles.push_back(path);
        }
        // The default mode is read when a merge is requested, so it can be set after the catalogue
        // was made. Mode 1 leaves only the new item, hence any old item found below would mean an
        // unfinished merge.
        settings.defaultRefreshMode = 1;
        for (std::int32_t channel = 0; channel < 12; ++channel)
            MergeChannelItems(released, channel, true);
    }
    for (const std::filesystem::path& path : itemFiles) {
        EXPECT_EQ(ReadItems(path), (std::vector<TestItem>{Titled(u"new", 0)})) << path;
        EXPECT_FALSE(std::filesystem::exists(path.parent_path() / "new_items.dt"));
    }
}

} // namespace
