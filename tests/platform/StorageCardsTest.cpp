#include "StorageCards.h"

#include "DeviceRootFixture.h"

namespace fv {
namespace {

namespace fs = std::filesystem;

using StorageCardsTest = DeviceRootFixture;

TEST_F(StorageCardsTest, MarkedRootFoldersAreCardsAndListSorted) {
    EXPECT_TRUE(ListStorageCardNames().empty());
    ASSERT_TRUE(MarkStorageCard(u"Storage Card"));
    ASSERT_TRUE(MarkStorageCard(u"SD Карта"));
    ASSERT_TRUE(MarkStorageCard(u"Storage Card")); // marking again is harmless
    fs::create_directories(root() / "Program Files" / "Lumvaleworks");
    fs::create_directories(root() / "My Documents");
    // A marker below the root does not make a card, nor does a file named like a card.
    WriteFileBytes(root() / "Program Files" / "Lumvaleworks" / ".storage-card", "");
    WriteFileBytes(root() / "Not A Card", "");

    // A card may be a link to the mount point of a removable disk; a link to an unmarked folder is not.
    TempDir mounted, unmarked;
    WriteFileBytes(mounted / ".storage-card", "");
    fs::create_directory_symlink(mounted.path(), root() / "Mounted Card");
    fs::create_directory_symlink(unmarked.path(), root() / "Plain Link");

    EXPECT_EQ(ListStorageCardNames(),
              (std::vector<std::u16string>{u"Mounted Card", u"SD Карта", u"Storage Card"}));

    struct Case {
        std::u16string_view path;
        bool card;
    };
    const Case cases[] = {
        {u"\\Storage Card", true},
        {u"Storage Card", true},
        {u"\\Storage Card\\", true},
        {u"\\Mounted Card", true},
        {u"\\SD Карта", true},
        {u"\\Plain Link", false},
        {u"\\My Documents", false},
        {u"\\Program Files", false},
        {u"\\Program Files\\Lumvaleworks", false},
        {u"\\Storage Card\\Lumvaleworks feedVolta", false},
        {u"\\Not A Card", false},
        {u"\\Missing", false},
        {u"\\", false},
        {u"", false},
        {u"\\..", false},
        {u"\\..\\Storage Card", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStorageCardFolder(c.path), c.card) << std::string(c.path.begin(), c.path.end());
}

TEST_F(StorageCardsTest, OnlySingleRootNamesCanBeMarked) {
    for (std::u16string_view name : {u"", u".", u"..", u"a\\b", u"a/b", u"\\Card", u"../Outside"})
        EXPECT_FALSE(MarkStorageCard(name)) << std::string(name.begin(), name.end());
    EXPECT_TRUE(fs::is_empty(root()));
    EXPECT_FALSE(fs::exists(root().parent_path() / "Outside"));
}

TEST_F(StorageCardsTest, AMissingDeviceRootHasNoCards) {
    UseDeviceRoot(root() / "not there");
    EXPECT_TRUE(ListStorageCardNames().empty());
    EXPECT_FALSE(IsStorageCardFolder(u"\\Storage Card"));
}

} // namespace
} // namespace fv
