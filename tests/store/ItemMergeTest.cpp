/*
 * Runs the merge of a channel's freshly read items, new_items.dt, into its stored list,
 * items_info.dt, for the different refresh modes, and the compaction of a stored list. A test
 * writes both files, calls the merge and then reads back the records, the count in the file header
 * and the pictures left in the folder. That count is the number of unread items. The clearing
 * modes put the new items first and drop old ones, while Synchronize follows the order of the new
 * file and takes texts and marks from the stored records. Whether a merge succeeds or fails, it
 * uses up new_items.dt, so tests that merge repeatedly write it anew.
 */
#include "ItemFileBuilder.h"
#include "SmallDisk.h"
#include "WaitCursor.h"
#include "store/ItemFiles.h"
#include "store/ItemMerge.h"

#include <gtest/gtest.h>

namespace {

using fv::RefreshMode;

// The link is derived from the title and the date is the same for all, so items with different
// titles never match each other. The last value, the keep flag, starts at 0.
TestItem Item(std::u16string title, std::uint8_t readFlag, std::optional<std::u16string> description = {}) {
    return {title,
            u"http://example.com/" + title,
            u"Mon, 01 Jan 2007 10:00:00 GMT",
            std::move(description),
            readFlag,
            0};
}

// What a reader writes into new_items.dt for an item it already knows in mode 1: no description.
TestItem AsListedAgain(TestItem item) {
    item.description.reset();
    // With the mark cleared here, a read mark seen after a merge can only have come from the
    // stored record.
    item.readFlag = 0;
    return item;
}

// Sets up the folder of channel 5 with the paths of both item files, and a stored list and a set
// of new items that the tests share. The number in the folder name has to agree with the "-?-5_"
// references in the descriptions, or no picture would be deleted.
class ItemMergeTest : public testing::Test {
  protected:
    ItemMergeTest() { std::filesystem::create_directory(folder); }

    std::filesystem::path image(const char* name) const {
        const auto path = folder / name;
        WriteFileBytes(path, "jpeg");
        return path;
    }
    // "~items_info.dt" is the name under which the rewritten list is built before it replaces the
    // old one.
    bool leftNoTemporaryFiles() const {
        return !std::filesystem::exists(folder / "new_items.dt") &&
               !std::filesystem::exists(folder / "~items_info.dt");
    }

    // Must stay the first member: the paths below are initialised from it in order of declaration.
    TempDir dir;
    const std::filesystem::path folder = dir / "channel5";
    const std::filesystem::path itemsInfo = folder / "items_info.dt";
    const std::filesystem::path newItems = folder / "new_items.dt";

    const TestItem read1 = Item(u"r1", 1, u"<img src=\"-?-5_0.jpg\">");
    const TestItem unread1 = Item(u"u1", 0, u"<img src=\"-?-5_1.jpg\">");
    const TestItem read2 = Item(u"r2", 1);
    const TestItem unread2 = Item(u"u2", 0, u"text");
    const TestItem read3 = Item(u"r3", 1);
    // Two of these are unread, which is why the tests write the list with a count of 2.
    const std::vector<TestItem> known = {read1, unread1, read2, unread2, read3};
    // n3 has an empty description where n2 and n4 have none. The difference matters when a merge
    // rewrites the records.
    const std::vector<TestItem> fresh = {Item(u"n1", 0, u"d1"), Item(u"n2", 0), Item(u"n3", 0, u""),
                                         Item(u"n4", 0)};
};

TEST_F(ItemMergeTest, ClearReadPutsTheNewItemsBeforeTheUnreadOnes) {
    WriteItemFile(itemsInfo, 2, known);
    WriteItemFile(newItems, 4, fresh);
    const auto readImage = image("5_0.jpg");
    const auto unreadImage = image("5_1.jpg");

    fv::MergeNewItems(itemsInfo, RefreshMode::ClearRead, false);

    // The new items come first, and the unread old ones follow in their former order.
    std::vector<TestItem> expected = fresh;
    expected.push_back(unread1);
    expected.push_back(unread2);
    EXPECT_EQ(ReadItems(itemsInfo), expected);
    // Four new items and the two unread old ones.
    EXPECT_EQ(fv::ReadItemFileCount(itemsInfo), 6);
    EXPECT_FALSE(std::filesystem::exists(readImage));
    EXPECT_TRUE(std::filesystem::exists(unreadImage));
    EXPECT_TRUE(leftNoTemporaryFiles());
}

TEST_F(ItemMergeTest, ClearAllKeepsOnlyTheNewItems) {
    WriteItemFile(itemsInfo, 2, known);
    WriteItemFile(newItems, 4, fresh);
    const auto unreadImage = image("5_1.jpg");

    fv::MergeNewItems(itemsInfo, RefreshMode::ClearAll, false);

    EXPECT_EQ(ReadItems(itemsInfo), fresh);
    EXPECT_EQ(fv::ReadItemFileCount(itemsInfo), 4);
    // ClearAll drops unread items as well, and their pictures go with them.
    EXPECT_FALSE(std::filesystem::exists(unreadImage));
    EXPECT_TRUE(leftNoTemporaryFiles());
}

TEST_F(ItemMergeTest, SynchronizeKeepsTheListedItemsWithTheirMarksAndDropsTheOthersWithTheirImages) {
    // One picture is named in an img tag and the other in plain text; both belong to the item and
    // must go with it.
    const TestItem first = Item(u"k1", 1, u"<img src=\"-?-5_0.jpg\"> and -?-5_2.jpg");
    const TestItem second = Item(u"k2", 1, u"second -?-5_1.jpg");
    const TestItem third = Item(u"k3", 0, u"third");
    WriteItemFile(itemsInfo, 1, {first, second, third});
    // The count is 0 because both listed items are already known; the merge has to work out the
    // unread count from the stored marks.
    WriteItemFile(newItems, 0, {AsListedAgain(second), AsListedAgain(third)});
    const auto firstImage = image("5_0.jpg");
    const auto firstSecondImage = image("5_2.jpg");
    const auto secondImage = image("5_1.jpg");

    fv::MergeNewItems(itemsInfo, RefreshMode::Synchronize, false);

    EXPECT_EQ(ReadItems(itemsInfo), (std::vector<TestItem>{second, third}));
    // Only k3 is unread, since k2 got its read mark back.
    EXPECT_EQ(fv::ReadItemFileCount(itemsInfo), 1);
    EXPECT_FALSE(std::filesystem::exists(firstImage));
    EXPECT_FALSE(std::filesystem::exists(firstSecondImage));
    EXPECT_TRUE(std::filesystem::exists(secondImage));
    EXPECT_TRUE(leftNoTemporaryFiles());
}

TEST_F(ItemMergeTest, SynchronizeFollowsTheDocumentOrderAndCountsNewItems) {
    const TestItem a = Item(u"a", 1, u"old a");
    const TestItem b = Item(u"b", 0);
    const TestItem c = Item(u"c", 1);
    const TestItem added = Item(u"new", 0, u"fresh text");
    WriteItemFile(itemsInfo, 1, {a, b, c});
    WriteItemFile(newItems, 1, {AsListedAgain(c), added, AsListedAgain(a)});

    fv::MergeNewItems(itemsInfo, RefreshMode::Synchronize, false);

    // b is no longer listed and disappears although it is unread. c and a keep their stored read
    // marks, so the added item alone makes up the count.
    EXPECT_EQ(ReadItems(itemsInfo), (std::vector<TestItem>{c, added, a}));
    EXPECT_EQ(fv::ReadItemFileCount(itemsInfo), 1);
}

TEST_F(ItemMergeTest, SynchronizeMatchesManyItems) {
    std::vector<TestItem> knownItems;
    std::vector<TestItem> listed;
    for (int i = 0; i < 3000; ++i) {
        // The three letters are the base-26 digits of i, lowest first, so each title is unique.
        // For 2999 they are 9, 11 and 4, giving "itemJLE".
        const std::u16string number = u"item" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                      std::u16string(1, char16_t(u'A' + i / 26 % 26)) +
                                      std::u16string(1, char16_t(u'A' + i / 676));
        knownItems.push_back(Item(number, static_cast<std::uint8_t>(i % 2), u"d"));
    }
    // Lists every third item from the back, 2999, 2996 and so on down to 2, which makes 1000
    // items. The reversed order means that a match cannot be found by walking both files in step.
    for (int i = 2999; i >= 0; i -= 3)
        listed.push_back(AsListedAgain(knownItems[static_cast<std::size_t>(i)]));
    WriteItemFile(itemsInfo, 1500, knownItems);
    WriteItemFile(newItems, 0, listed);

    // Calls the synchronising step directly; the new items file comes first and the list it
    // replaces second.
    fv::SynchronizeItemFiles(newItems, itemsInfo);

    std::vector<TestItem> expected;
    std::int32_t unread = 0;
    for (int i = 2999; i >= 0; i -= 3) {
        expected.push_back(knownItems[static_cast<std::size_t>(i)]);
        // Items with an even index were written unread, so half of the 1000 listed ones count.
        unread += i % 2 == 0;
    }
    EXPECT_EQ(ReadItems(itemsInfo), expected);
    EXPECT_EQ(fv::ReadItemFileCount(itemsInfo), unread);
}

TEST_F(ItemMergeTest, SynchronizeWithoutNewItemsLeavesTheListUntouched) {
    // A file of no bytes and one with just a count of 0 both mean that nothing was read. Taken
    // literally, synchronising with them would drop the whole list.
    for (const std::string& emptyNewItems : {std::string(), EncodeCount(0)}) {
        WriteItemFile(itemsInfo, 2, known);
        const std::string before = ReadFileBytes(itemsInfo);
        WriteFileBytes(newItems, emptyNewItems);
        const auto readImage = image("5_0.jpg");

        fv::MergeNewItems(itemsInfo, RefreshMode::Synchronize, false);

        EXPECT_EQ(ReadFileBytes(itemsInfo), before);
        EXPECT_TRUE(std::filesystem::exists(readImage));
        EXPECT_TRUE(leftNoTemporaryFiles());
    }
}

TEST_F(ItemMergeTest, WithoutAnItemListTheNewItemsBecomeIt) {
    for (RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearRead, RefreshMode::ClearAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The previous round has left a list behind, and each mode has to start without one.
        std::filesystem::remove(itemsInfo);
        WriteItemFile(newItems, 4, fresh);

        fv::MergeNewItems(itemsInfo, mode, false);

        // A synchronisation rewrites every record and leaves out empty descriptions.
        std::vector<TestItem> expected = fresh;
        if (mode == RefreshMode::Synchronize)
            expected[2].description.reset();
        EXPECT_EQ(ReadItems(itemsInfo), expected);
        EXPECT_EQ(fv::ReadItemFileCount(itemsInfo), 4);
        EXPECT_TRUE(leftNoTemporaryFiles());
    }
}

TEST_F(ItemMergeTest, AFirstListThatNeedsNoRewriteIsTheNewItemsFileItself) {
    // Without an empty description every mode keeps the records as the reading wrote them: the file is
    // moved into place whole, its count included, and no new_items.dt is left.
    std::vector<TestItem> items = fresh;
    // n3 gets a text because its empty description is what would make Synchronize rewrite the
    // records.
    items[2].description = u"d3";
    for (RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearRead, RefreshMode::ClearAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::filesystem::remove(itemsInfo);
        WriteItemFile(newItems, 4, items);
        const std::string written = ReadFileBytes(newItems);

        // The result is an error code, which converts to false on success.
        EXPECT_FALSE(fv::MergeNewItems(itemsInfo, mode, false));

        EXPECT_EQ(ReadFileBytes(itemsInfo), written);
        EXPECT_EQ(ReadItems(itemsInfo), items);
        EXPECT_FALSE(std::filesystem::exists(newItems));
        EXPECT_TRUE(leftNoTemporaryFiles());
    }
}

TEST_F(ItemMergeTest, WithoutNewItemsNothingHappens) {
    WriteItemFile(itemsInfo, 2, known);
    const std::string before = ReadFileBytes(itemsInfo);
    // No new_items.dt is written here, so even ClearAll has no reason to touch the list.
    for (RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearRead, RefreshMode::ClearAll}) {
        fv::MergeNewItems(itemsInfo, mode, false);
        EXPECT_EQ(ReadFileBytes(itemsInfo), before);
    }
}

TEST_F(ItemMergeTest, AnEmptyNewItemsFileGetsItsCountBeforeTheOldItemsFollow) {
    WriteItemFile(itemsInfo, 2, known);
    // The file lacks even its count. If the old records were appended straight away, their first
    // bytes would stand where a reader expects the count.
    WriteFileBytes(newItems, "");

    fv::MergeNewItems(itemsInfo, RefreshMode::ClearRead, false);

    // ClearRead still drops the read items when there are no new ones.
    EXPECT_EQ(ReadItems(itemsInfo), (std::vector<TestItem>{unread1, unread2}));
    EXPECT_EQ(fv::ReadItemFileCount(itemsInfo), 2);
}

TEST_F(ItemMergeTest, ANewItemsFileWithoutItemsNeverClearsTheList) {
    // ClearRead is left out because it does change the list in this situation: it removes the read
    // items.
    for (RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearAll}) {
        WriteItemFile(itemsInfo, 2, known);
        const std::string before = ReadFileBytes(itemsInfo);
        WriteItemFile(newItems, 0, {});
        fv::MergeNewItems(itemsInfo, mode, false);
        EXPECT_EQ(ReadFileBytes(itemsInfo), before);
        EXPECT_FALSE(std::filesystem::exists(newItems));
    }
}

TEST_F(ItemMergeTest, NothingIsLostWhenTheRewrittenFileCannotBeCreated) {
    WriteItemFile(itemsInfo, 2, known);
    // A directory that already has the name of the rewritten file makes creating that file fail.
    std::filesystem::create_directory(folder / "~items_info.dt");
    const auto readImage = image("5_0.jpg");

    // The merge fails as a whole in every mode: the list, its count and its pictures stay, and the
    // reading is given up (the channel's next refresh reads its document again).
    for (const RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearRead, RefreshMode::ClearAll}) {
        WriteItemFile(newItems, 4, fresh);
        EXPECT_TRUE(fv::MergeNewItems(itemsInfo, mode, false)) << static_cast<int>(mode);
        EXPECT_EQ(ReadItems(itemsInfo), known);
        EXPECT_EQ(fv::ReadItemFileCount(itemsInfo), 2);
        EXPECT_FALSE(std::filesystem::exists(newItems));
        // The clearing modes would delete this picture on success, so pictures may go only once
        // the new list is in place.
        EXPECT_TRUE(std::filesystem::exists(readImage));
    }
}

TEST_F(ItemMergeTest, CompactionKeepsMarkedRecordsAndFindsRecordsAfterDamage) {
    TestItem kept = Item(u"kept", 1, u"-?-5_0.jpg");
    // The keep flag is what saves this record from compaction, as it is marked read.
    kept.keepFlag = 1;
    // The explicit length is needed because the literal contains zero bytes; without it the string
    // would end after the second byte.
    const std::string damaged = std::string("\x09\x0D\x00\x0C\x00", 5) + EncodeField(1, u"cut") + "\x07\x01";
    // Junk stands before the first record, and the damaged one is followed by an intact one, so
    // compaction has to find the start of a record again in both places. read2 is read and has no
    // keep flag, so it is dropped.
    WriteFileBytes(itemsInfo, EncodeCount(2) + "junk\x09" + EncodeRecord(kept) + EncodeRecord(read2) +
                                  damaged + EncodeRecord(unread2) + "\x0A\x0A");
    const auto keptImage = image("5_0.jpg");

    EXPECT_EQ(fv::CompactItemFile(folder, false), 2);

    // A kept record is written back unread; a damaged one is closed where its fields end.
    TestItem keptAfter = kept;
    keptAfter.readFlag = 0;
    EXPECT_EQ(ReadItems(itemsInfo), (std::vector<TestItem>{keptAfter, Titled(u"cut"), unread2}));
    EXPECT_TRUE(std::filesystem::exists(keptImage));
    EXPECT_FALSE(std::filesystem::exists(folder / "~items_info.dt"));

    // With true, the unread records go too and only the one with the keep flag stays.
    const std::int32_t count = fv::CompactItemFile(folder, true);
    EXPECT_EQ(count, fv::ReadItemFileCount(itemsInfo));
    EXPECT_EQ(ReadItems(itemsInfo), (std::vector<TestItem>{keptAfter}));
    // A channel folder that does not exist counts as having no items.
    EXPECT_EQ(fv::CompactItemFile(dir / "channel9", true), 0);
}

TEST_F(ItemMergeTest, ShowsTheWaitCursorWhileMerging) {
    std::vector<bool> calls;
    // The handler refers to the local vector, so it has to be removed before the test returns.
    fv::ScopedWaitCursor::installHandler([&calls](bool waiting) { calls.push_back(waiting); });
    fv::MergeNewItems(itemsInfo, RefreshMode::ClearRead, true);
    EXPECT_TRUE(calls.empty()) << "nothing to merge";
    WriteItemFile(newItems, 4, fresh);
    fv::MergeNewItems(itemsInfo, RefreshMode::ClearRead, true);
    // Exactly one switch on and one switch off, in that order.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    WriteItemFile(newItems, 4, fresh);
    fv::MergeNewItems(itemsInfo, RefreshMode::ClearRead, false);
    // With the last argument false, the merge leaves the cursor alone and no further calls arrive.
    EXPECT_EQ(calls.size(), 2U);
    fv::ScopedWaitCursor::installHandler(nullptr);
}

TEST(ItemMergeOnAFullDisk, LeavesTheListAndItsPicturesAsTheyWere) {
    TempDir dir;
    SmallDisk disk(dir, 512 * 1024);
    // Without the mounted disk the shortage of space cannot be produced, so the test is skipped
    // rather than failed.
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    const std::filesystem::path folder = disk.folder() / "channel5";
    std::filesystem::create_directory(folder);
    const std::filesystem::path itemsInfo = folder / "items_info.dt";
    const std::filesystem::path newItems = folder / "new_items.dt";
    const std::vector<TestItem> known = {Item(u"r1", 1, u"<img src=\"-?-5_0.jpg\">"), Item(u"u1", 0, u"text"),
                                         Item(u"r2", 1)};
    WriteItemFile(itemsInfo, 1, known);
    WriteFileBytes(folder / "5_0.jpg", "jpeg");
    const std::string before = ReadFileBytes(itemsInfo);
    disk.fill(0);

    for (const RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearRead, RefreshMode::ClearAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Room is needed for the test's own new_items.dt. The disk is filled again only after
        // that, so that it is the merge that runs out of space.
        disk.empty();
        // r1 is listed again, so Synchronize has both a stored record to carry over and a new one
        // with a long text to write.
        WriteItemFile(newItems, 2, {Item(u"n1", 0, std::u16string(2000, u'd')), Item(u"r1", 0)});
        disk.fill(0);
        EXPECT_EQ(fv::MergeNewItems(itemsInfo, mode, false), std::errc::no_space_on_device);
        EXPECT_EQ(ReadFileBytes(itemsInfo), before);
        EXPECT_TRUE(std::filesystem::exists(folder / "5_0.jpg"));
        // The reading is given up whole: nothing of it is merged later.
        EXPECT_FALSE(std::filesystem::exists(newItems));
        EXPECT_FALSE(std::filesystem::exists(folder / "~items_info.dt"));
    }
}

} // namespace
