/*
 * Tests the writer that puts the records of a reading into new_items.dt. After create, each item
 * is a beginRecord, its writeField calls and then endRecord or discardRecord; finish takes the
 * count for the header and closes the file. Only ended records are kept, so a reading may break
 * off inside an item without spoiling the file. The tests compare the bytes with separately
 * encoded records and also cover a missing folder, a missing finish and a full disk.
 */
#include "store/NewItemsFile.h"

#include "ItemFileBuilder.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

namespace {

TEST(NewItemsFileTest, WritesKeptRecordsAndTheCountAndDropsDiscardedOnes) {
    TempDir dir;
    const auto path = dir / "new_items.dt";
    fv::NewItemsFile file;
    ASSERT_TRUE(file.create(path));
    EXPECT_TRUE(file.isOpen());

    file.beginRecord();
    file.writeField(1, u"first");
    file.writeField(2, u"http://x/1");
    file.writeField(14, u"<b>d</b>");
    file.endRecord();
    file.beginRecord();
    file.writeField(1, u"known");
    file.discardRecord();
    file.beginRecord();
    // Fields are stored in the order they are written, here 5 before 1, and an empty value still
    // produces a field.
    file.writeField(5, u"date");
    file.writeField(1, u"");
    file.endRecord();
    file.beginRecord(); // an aborted item left open when the reading ends
    file.writeField(1, u"aborted");
    // The caller supplies the count: the discarded and the open record are not part of it.
    file.finish(2);
    EXPECT_FALSE(file.isOpen());

    const std::string expected =
        EncodeCount(2) + EncodeRecord({u"first", u"http://x/1", std::nullopt, u"<b>d</b>", 0, 0}) +
        std::string("\x09\x0D\x00\x0C\x00", 5) + EncodeField(5, u"date") + EncodeField(1, u"") + "\x0A";
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(NewItemsFileTest, ManyRecordsReachTheFileWhole) {
    TempDir dir;
    const auto path = dir / "new_items.dt";
    const std::u16string description(500, u'x');
    {
        // The writer has to be gone before the file is read back below.
        fv::NewItemsFile file;
        ASSERT_TRUE(file.create(path));
        for (int i = 0; i < 3000; ++i) {
            file.beginRecord();
            file.writeField(1, u"item " + std::u16string(1, char16_t(u'A' + i % 26)));
            file.writeField(14, description);
            file.endRecord();
        }
        file.finish(3000);
    }
    const auto items = ReadItems(path);
    ASSERT_EQ(items.size(), 3000U);
    // 2999 % 26 is 9, so the last title ends in J.
    EXPECT_EQ(items[2999].title, u"item " + std::u16string(1, char16_t(u'A' + 2999 % 26)));
    EXPECT_EQ(items[2999].description, description);
    EXPECT_EQ(fv::ReadItemFileCount(path), 3000);
}

TEST(NewItemsFileTest, AFileLeftWithoutFinishHasAWellFormedHeader) {
    TempDir dir;
    const auto path = dir / "new_items.dt";
    {
        fv::NewItemsFile file;
        ASSERT_TRUE(file.create(path));
        file.beginRecord();
        file.writeField(1, u"kept");
        file.endRecord();
        file.beginRecord();
    }
    // Destroying the writer drops the open record, keeps the ended one and leaves a count of 0 in
    // the header.
    EXPECT_EQ(ReadFileBytes(path), EncodeCount(0) + EncodeRecord(Titled(u"kept")));
}

TEST(NewItemsFileTest, CreateFailsInAMissingFolder) {
    TempDir dir;
    fv::NewItemsFile file;
    EXPECT_FALSE(file.create(dir / "missing" / "new_items.dt"));
    EXPECT_FALSE(file.isOpen());
    // Calling finish on a writer that never opened a file has to be harmless.
    file.finish(1);
}

TEST(NewItemsFileTest, AFileThatCouldNotBeWrittenWholeIsRemoved) {
    TempDir dir;
    SmallDisk disk(dir, 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    const auto path = disk.folder() / "new_items.dt";
    // Some space stays free so that create succeeds and the shortage shows up only while records
    // are written.
    disk.fill(64 * 1024);
    fv::NewItemsFile file;
    ASSERT_TRUE(file.create(path));
    // More records than the disk holds, written in the reader's blocks.
    for (int i = 0; i < 200; ++i) {
        file.beginRecord();
        file.writeField(14, std::u16string(1000, u'd'));
        file.endRecord();
    }
    // The loop checks nothing, so finish is where the caller learns of the failed write; error()
    // then tells the cause.
    EXPECT_FALSE(file.finish(200));
    EXPECT_EQ(file.error(), std::errc::no_space_on_device);
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
