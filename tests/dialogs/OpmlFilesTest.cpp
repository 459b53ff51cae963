/*
 * Checks the naming of exported lists and the search for OPML files on a device root that is a
 * temporary folder of the host. The fixture's touch creates files by device path, and
 * FindOpmlFiles must report them as device paths again. The link test builds its tree with host
 * paths instead, because it needs symbolic links and a folder outside the root.
 */
#include "dialogs/OpmlFiles.h"

#include "DeviceRoot.h"
#include "DeviceRootFixture.h"
#include "StorageCards.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace fv;

class OpmlFilesTest : public DeviceRootFixture {
  protected:
    // The parent folders come first because an ofstream creates no folders and would fail without
    // a word. The stream is a temporary, so the file is written and closed when the statement
    // ends, before a search runs.
    void touch(std::u16string_view devicePath) {
        const std::filesystem::path path = ToHostPath(devicePath);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "<opml/>";
    }
};

TEST(ExportNameTest, RejectsEmptyNamesAndReservedCharacters) {
    for (std::u16string_view bad : {u"", u"con:", u"a/b", u"a\\b", u"*", u"?", u"\"q\"", u"<", u">", u"a|b"})
        EXPECT_FALSE(IsValidExportName(bad));
    EXPECT_TRUE(IsValidExportName(u"feeds"));
    EXPECT_TRUE(IsValidExportName(std::u16string(25, u'n')));
    // An empty card name stands for the device itself and leads to My Documents.
    EXPECT_EQ(ExportPath(u"", u"feeds"), u"\\My Documents\\feeds.opml");
    EXPECT_EQ(ExportPath(u"Storage Card", u"feeds"), u"\\Storage Card\\feeds.opml");
}

TEST_F(OpmlFilesTest, FindsLowercaseOpmlFilesDepthFirstOnTheDeviceOrOneCard) {
    touch(u"\\My Documents\\a.opml");
    touch(u"\\My Documents\\deep\\er\\b.opml");
    touch(u"\\My Documents\\.opml");
    touch(u"\\My Documents\\Feeds.OPML");
    touch(u"\\My Documents\\c.opml.txt");
    ASSERT_TRUE(MarkStorageCard(u"Card"));
    touch(u"\\Card\\d.opml");

    // The name .opml alone, the uppercase extension and c.opml.txt are all left out, and the
    // card's file comes before those of My Documents.
    EXPECT_EQ(FindOpmlFiles(u""), (std::vector<std::u16string>{u"\\Card\\d.opml", u"\\My Documents\\a.opml",
                                                               u"\\My Documents\\deep\\er\\b.opml"}));
    EXPECT_EQ(FindOpmlFiles(u"\\Card"), std::vector<std::u16string>{u"\\Card\\d.opml"});
    EXPECT_TRUE(FindOpmlFiles(u"\\Missing").empty());
}

TEST_F(OpmlFilesTest, FollowsOnlyCardLinksOutOfTheDeviceRoot) {
    TempDir outside;
    std::ofstream(outside.path() / "outside.opml") << "<opml/>";
    std::filesystem::create_directory_symlink(outside.path(), root() / "Link");
    std::filesystem::create_directories(root() / "Folder");
    std::filesystem::create_directory_symlink(outside.path(), root() / "Folder" / "Inner");
    EXPECT_TRUE(FindOpmlFiles(u"").empty());

    // Both links lead to this folder, so the marker can be seen through either. Still just one
    // path is expected: Link lies directly in the root and becomes a card, Folder\Inner lies
    // deeper and stays unfollowed.
    std::ofstream(outside.path() / std::string(kStorageCardMarker)) << "";
    EXPECT_EQ(FindOpmlFiles(u""), std::vector<std::u16string>{u"\\Link\\outside.opml"});
}

} // namespace
