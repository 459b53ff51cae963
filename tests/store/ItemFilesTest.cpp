/*
 * Checks the item file format at byte level: a four-byte little-endian count, then records that
 * open with the byte 0x09 and carry tagged fields. Builder helpers write files, sound or damaged,
 * and the functions under test read them or change them in place. Loading yields each entry's
 * recordOffset and descriptionOffset, and these are what SetItemReadFlag and ReadItemDescription
 * later take to reach the right bytes without parsing again. The tests therefore also cover
 * offsets that no load would give.
 */
#include "ItemFileBuilder.h"
#include "store/ItemFileMarks.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using fv::FeedItemList;
using namespace std::string_literals;

// A present but empty text is written as its tag and a zero count, while an absent one leaves no
// bytes, so a reader can tell the two apart.
TEST(WriteItemFieldTest, WritesTagCountAndLittleEndianUnitsOnlyForPresentTexts) {
    std::string out;
    fv::WriteItemField(out, std::optional<std::u16string>{}, 1);
    EXPECT_EQ(out, "");
    fv::WriteItemField(out, std::optional<std::u16string>{u""}, 2);
    fv::WriteItemField(out, std::u16string_view(u"A\u0416"), 14);
    // The 14 bytes are 5 for the empty field (tag and count), 5 for the second tag and count, and
    // 4 for two UTF-16 units, U+0416 becoming 16 04. The length is given because the text contains
    // zero bytes.
    EXPECT_EQ(out, std::string("\x02\0\0\0\0"
                               "\x0E\x02\0\0\0"
                               "A\0\x16\x04",
                               14));
}

TEST(LoadItemListTest, ReadsEveryFieldAndPointsAtRecordsAndDescriptions) {
    TempDir dir;
    const auto path = dir / "items_info.dt";
    // The items cover all texts present, all absent, and a mix of empty and absent, which must not
    // be confused when read back.
    const std::vector<TestItem> items = {
        {u"First", u"http://a/1", u"Mon, 01 Jan 2007", u"<p>text</p>", 1, 0},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 3},
        {u"", std::nullopt, u"d", u"", 0, 0},
    };
    WriteItemFile(path, 2, items);

    EXPECT_EQ(ReadItems(path), items);
    FeedItemList list;
    ASSERT_TRUE(fv::LoadItemList(list, path));
    const std::string bytes = ReadFileBytes(path);
    for (const auto& entry : list) {
        // recordOffset points just past the record's start byte, at the tag of the read flag.
        // SetItemReadFlag relies on finding that tag there.
        EXPECT_EQ(bytes[entry.recordOffset - 1], '\x09');
        EXPECT_EQ(bytes[entry.recordOffset], '\x0D');
    }
    // descriptionOffset points past the tag, at the text's count; 0 means that the record has no
    // description.
    EXPECT_EQ(bytes[list[0].descriptionOffset - 1], '\x0E');
    EXPECT_EQ(list[1].descriptionOffset, 0);
    EXPECT_EQ(fv::ReadItemFileCount(path), 2);
}

TEST(LoadItemListTest, AppendsToTheListAndLeavesItUnchangedWhenTheFileIsMissing) {
    TempDir dir;
    // The list starts with one entry, so both the untouched list after a failed load and the
    // appending after a good one can be seen.
    FeedItemList list(1);
    EXPECT_FALSE(fv::LoadItemList(list, dir / "items_info.dt"));
    EXPECT_EQ(list.size(), 1U);

    WriteItemFile(dir / "items_info.dt", 1, {Titled(u"x")});
    EXPECT_TRUE(fv::LoadItemList(list, dir / "items_info.dt"));
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[1].title, u"x");
}

TEST(LoadItemListTest, DamagedDataKeepsTheEntriesReadSoFar) {
    const std::string good = EncodeRecord({u"one", u"link", std::nullopt, u"desc", 1, 0});
    const std::string second = EncodeRecord(Titled(u"two"));
    struct Case {
        const char* name;
        std::string records;
        bool result;
        std::size_t entries;
        std::optional<std::u16string> lastTitle;
    };
    // The result is false just for a wrong byte where a record should start. Damage inside a
    // record ends the reading with true and keeps the entry begun, with a title only if that was
    // read whole. An unknown tag ends it too: the intact record behind it would otherwise make a
    // third entry. The count FF FF FF 7F claims 2,147,483,647 units with two bytes left, so a
    // count has to be checked against the file before it is used.
    const std::vector<Case> cases = {
        {"empty file after the count", "", true, 0, std::nullopt},
        {"byte other than a record start", good + "\x07" + second, false, 1, u"one"},
        {"unknown tag", good + "\x09\x0D\x00\x0C\x00"s + EncodeField(1, u"two") + "\x03" + second, true, 2,
         u"two"},
        {"record cut inside a title", good + second.substr(0, second.size() - 4), true, 2, std::nullopt},
        {"record cut inside a count", good + second.substr(0, 7), true, 2, std::nullopt},
        {"record without its end byte", good + second.substr(0, second.size() - 1), true, 2, u"two"},
        {"title longer than the file", good + "\x09\x01\xFF\xFF\xFF\x7F" + "ab", true, 2, std::nullopt},
        {"description longer than the file", good + "\x09\x0E\x00\x00\x00\x10"s + "ab", true, 2,
         std::nullopt},
        {"flag cut off", good + "\x09\x0D", true, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The stored count is 3 in every case though no case gives three entries: the loader goes
        // by the records, not by this number.
        WriteFileBytes(dir / "items_info.dt", EncodeCount(3) + c.records);
        FeedItemList list;
        EXPECT_EQ(fv::LoadItemList(list, dir / "items_info.dt"), c.result);
        ASSERT_EQ(list.size(), c.entries);
        if (!list.empty()) {
            EXPECT_EQ(list[0].title, u"one");
            EXPECT_EQ(fv::ReadItemDescription(dir / "items_info.dt", list[0].descriptionOffset), u"desc");
            EXPECT_EQ(list.back().title, c.lastTitle);
        }
    }
}

TEST(LoadItemListTest, SurvivesRandomBytes) {
    TempDir dir;
    const auto path = dir / "items_info.dt";
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    const std::string valid = EncodeItemFile(2, {{u"t", u"l", u"d", u"x", 0, 0}, Titled(u"u")});
    for (int round = 0; round < 500; ++round) {
        std::string bytes = valid;
        // Damage a valid file in a few places, so that parsing gets past the first record.
        for (int hit = 0; hit < 3; ++hit)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        // The new length lies between 0 and the full size, so the cut may also fall within the
        // leading count.
        bytes.resize(random() % (bytes.size() + 1));
        WriteFileBytes(path, bytes);
        FeedItemList list;
        fv::LoadItemList(list, path);
        // The result of the load does not matter here, but each entry must have used up at least
        // one byte, which bounds the list for any input.
        EXPECT_LE(list.size(), bytes.size());
        for (const auto& entry : list)
            fv::ReadItemDescription(path, entry.descriptionOffset);
    }
}

TEST(ReadItemDescriptionTest, AnswersNoneForOffsetsOutsideTheFile) {
    TempDir dir;
    const auto path = dir / "items_info.dt";
    WriteItemFile(path, 0, {{u"t", std::nullopt, std::nullopt, u"abc", 0, 0}});
    const auto size = static_cast<std::int32_t>(ReadFileBytes(path).size());
    // The file's count is 0, so reading at offset 0 would look like an empty description; that
    // offset has to be refused outright. At size - 3 just three bytes remain, too few for a
    // four-byte count.
    for (std::int32_t offset : {-1, 0, size, size + 100, size - 3})
        EXPECT_EQ(fv::ReadItemDescription(path, offset), std::nullopt) << offset;
    EXPECT_EQ(fv::ReadItemDescription(dir / "missing.dt", 5), std::nullopt);
}

TEST(SetItemReadFlagTest, ChangesTheFlagAndKeepsTheCountInStep) {
    struct Case {
        std::uint8_t stored;
        std::uint8_t value;
        std::int32_t expectedCount;
    };
    // The file starts with a count of 2 whatever the flag: 0 to 1 lowers it to 1, 1 to 0 raises it
    // to 3, and an unchanged flag leaves it. With a stored 0 all three items are unread, so an
    // expected 1 shows that the count is adjusted by one and not worked out anew.
    for (const Case c : {Case{0, 1, 1}, Case{1, 0, 3}, Case{1, 1, 2}, Case{0, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << int(c.stored) << " -> " << int(c.value));
        TempDir dir;
        const auto path = dir / "items_info.dt";
        WriteItemFile(path, 2, {Titled(u"a"), Titled(u"b", c.stored), Titled(u"c")});
        const std::string before = ReadFileBytes(path);
        FeedItemList list;
        ASSERT_TRUE(fv::LoadItemList(list, path));

        fv::SetItemReadFlag(path, list[1].recordOffset, c.value);

        const auto items = ReadItems(path);
        EXPECT_EQ(items[0], Titled(u"a"));
        EXPECT_EQ(items[1], Titled(u"b", c.value));
        EXPECT_EQ(items[2], Titled(u"c"));
        EXPECT_EQ(fv::ReadItemFileCount(path), c.expectedCount);
        if (c.stored == c.value) {
            EXPECT_EQ(ReadFileBytes(path), before);
        }
    }
}

TEST(SetItemReadFlagTest, IgnoresOffsetsThatDoNotPointAtAReadFlag) {
    TempDir dir;
    const auto path = dir / "items_info.dt";
    WriteItemFile(path, 13, {Titled(u"a")});
    // After the four bytes of the count, offset 4 is the record's start byte, 5 the flag's tag and
    // 6 the flag's value. Only 5 would be valid, so it is left out of the list.
    const std::string before = ReadFileBytes(path);
    // Offset 0 holds the count 13 (0x0D), which looks like a read flag tag.
    for (std::uint32_t offset : {0U, 1U, 4U, 6U, 1000U})
        fv::SetItemReadFlag(path, offset, 1);
    EXPECT_EQ(ReadFileBytes(path), before);
}

// Marking a whole file touches its read flags and its count and nothing else, both ways; the count always
// follows the records, a wrong one in a file without records included.
TEST(MarkItemFileRecordsTest, SetsEveryFlagAndTheCountInPlaceAndLeavesTheRestAlone) {
    TempDir dir;
    const auto path = dir.path() / "items_info.dt";
    const std::vector<TestItem> items{Titled(u"a", 1), Titled(u"b", 0), Titled(u"c", 0)};
    WriteItemFile(path, 2, items);
    const std::string original = ReadFileBytes(path);
    struct Case {
        bool read;
        std::uint8_t flag;
        std::int32_t count;
    };
    for (const Case test : {Case{true, 1, 0}, Case{false, 0, 3}, Case{true, 1, 0}}) {
        SCOPED_TRACE(test.read);
        // In each call of this test the result is true exactly when the count ends at 0: after
        // marking all as read, and below for a file without records even when marking as unread.
        EXPECT_EQ(fv::MarkItemFileRecords(path, test.read), test.read);
        const std::vector<TestItem> marked = ReadItems(path);
        ASSERT_EQ(marked.size(), items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            EXPECT_EQ(marked[k].readFlag, test.flag);
            EXPECT_EQ(marked[k].title, items[k].title);
        }
        EXPECT_EQ(fv::ReadItemFileCount(path), test.count);
        const std::string bytes = ReadFileBytes(path);
        ASSERT_EQ(bytes.size(), original.size());
        std::size_t differences = 0;
        // The comparison skips the four count bytes, which may change freely. Beyond them at most
        // one byte per item, its flag, may differ.
        for (std::size_t k = 4; k < bytes.size(); ++k)
            differences += bytes[k] != original[k];
        EXPECT_LE(differences, items.size());
    }
    const auto empty = dir.path() / "empty.dt";
    WriteItemFile(empty, 7, {});
    EXPECT_TRUE(fv::MarkItemFileRecords(empty, false));
    EXPECT_EQ(fv::ReadItemFileCount(empty), 0);
}

TEST(ReadItemFileCountTest, ReadsTheSignedCountOrZero) {
    TempDir dir;
    const auto path = dir / "items_info.dt";
    EXPECT_EQ(fv::ReadItemFileCount(path), 0);
    // Two bytes are too few for a count, which is answered like the missing file above.
    WriteFileBytes(path, "\x01\x02");
    EXPECT_EQ(fv::ReadItemFileCount(path), 0);
    WriteFileBytes(path, EncodeCount(-2));
    EXPECT_EQ(fv::ReadItemFileCount(path), -2);
    // Four different bytes would expose a wrong byte order, which a value with equal bytes would
    // hide.
    WriteFileBytes(path, EncodeCount(0x01020304));
    EXPECT_EQ(fv::ReadItemFileCount(path), 0x01020304);
}

} // namespace
