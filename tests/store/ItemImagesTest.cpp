/*
 * Checks how picture references inside item texts are recognised, resolved to files, deleted and
 * newly named. A reference is "-?-", the channel number, "_", a sequence number and ".jpg"; the
 * file carries the same name without the "-?-". The channel number a reference must have comes
 * from the name of the folder handed in, such as channel5, so the tests work on folders in a
 * temporary directory. findImageSource stands apart: it only searches the text of a tag and
 * touches no files.
 */
#include "store/ItemImages.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(ItemImagesTest, OnlyTheExactReferenceShapeIsValid) {
    for (std::u16string_view valid : {u"-?-5_0.jpg", u"-?-12_345.jpg"})
        EXPECT_TRUE(fv::IsValidImageReference(valid)) << testing::PrintToString(std::u16string(valid));
    // Each of these breaks the shape in some way: text after the extension, a path separator, a
    // letter or nothing where digits belong, a wrong separator, or a missing prefix. The extension
    // is compared case-sensitively, so ".JPG" fails.
    for (std::u16string_view invalid :
         {u"-?-5_0.jpg/../x", u"-?-../5_0.jpg", u"-?-a_0.jpg", u"-?-5_.jpg", u"-?-_0.jpg", u"-?-5_0.JPG",
          u"-?-5_0.jpgx", u"5_0.jpg", u"-?-5-0.jpg", u"-?-5_0a.jpg", u"-?-5/0.jpg", u"-?-5_0_1.jpg", u""})
        EXPECT_FALSE(fv::IsValidImageReference(invalid)) << testing::PrintToString(std::u16string(invalid));
}

TEST(ItemImagesTest, AReferenceResolvesOnlyInItsOwnChannelFolder) {
    TempDir dir;
    const fs::path folder = dir / "channel5";
    fs::path path;
    EXPECT_TRUE(fv::localImagePath(u"-?-5_0.jpg", folder, path));
    EXPECT_EQ(path, folder / "5_0.jpg");
    // With the trailing slash, filename() of this folder path is empty, so the channel number has
    // to come from the last component that has a name.
    EXPECT_TRUE(fv::localImagePath(u"-?-5_12.jpg", dir.path() / "channel5/", path));
    EXPECT_EQ(path.filename(), "5_12.jpg");
    EXPECT_EQ(path.parent_path().filename(), "channel5");

    // A refused reference leaves the output path as it was. The number must be equal as text: 55
    // merely begins with 5, and 05 has the same numeric value but would name another file.
    const fs::path before = path;
    for (std::u16string_view reference : {u"-?-6_0.jpg", u"-?-55_0.jpg", u"-?-05_0.jpg", u"-?-5_0.jpg/../x"})
        EXPECT_FALSE(fv::localImagePath(reference, folder, path));
    EXPECT_FALSE(fv::localImagePath(u"-?-5_0.jpg", dir / "images", path));
    EXPECT_EQ(path, before);
}

TEST(ItemImagesTest, DeletesOnlyPicturesOfTheChannelThatTheTextRefersTo) {
    TempDir dir;
    const fs::path folder = dir / "channel5";
    fs::create_directories(folder);
    fs::create_directories(dir / "channel6");
    // The first entry is where "../5_0.jpg" would lead from the channel folder. 5_2.jpg has a
    // valid name but is referred to only with the extension ".JPG".
    const std::vector<fs::path> untouched = {dir / "5_0.jpg", folder / "6_0.jpg",
                                             dir / "channel6" / "6_0.jpg", folder / "a_0.jpg",
                                             folder / "5_2.jpg"};
    const std::vector<fs::path> referenced = {folder / "5_0.jpg", folder / "5_1.jpg"};
    for (const auto& path : untouched)
        WriteFileBytes(path, "x");
    for (const auto& path : referenced)
        WriteFileBytes(path, "x");

    // No reference here is both well formed and of channel 5, so even the referenced pictures must
    // survive this call.
    fv::deleteItemImages(u"<img src=\"-?-../5_0.jpg\"> -?-6_0.jpg -?-a_0.jpg -?-5_2.JPG", folder);
    for (const auto& path : referenced)
        EXPECT_TRUE(fs::exists(path)) << path;

    // The stray marker begins no valid reference and must not end the scan, or 5_1.jpg after it
    // would be left behind.
    fv::deleteItemImages(u"<img src=\"-?-5_0.jpg\"> a stray -?- before <img src='-?-5_1.jpg'>", folder);
    for (const auto& path : referenced)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : untouched)
        EXPECT_TRUE(fs::exists(path)) << path;
}

TEST(ItemImagesTest, MakeLocalImageNameTakesTheFirstFreeSequenceNumber) {
    TempDir dir;
    const fs::path folder = dir / "channel7";
    fs::create_directories(folder);
    std::u16string name;
    ASSERT_TRUE(fv::makeLocalImageName(folder, name));
    EXPECT_EQ(name, u"7_0.jpg");
    WriteFileBytes(folder / "7_0.jpg", "x");
    WriteFileBytes(folder / "7_1.jpg", "x");
    // 7_0.jpg and 7_1.jpg are taken by now, so the first free number is 2.
    ASSERT_TRUE(fv::makeLocalImageName(dir.path() / "channel7/", name));
    EXPECT_EQ(name, u"7_2.jpg");
    EXPECT_FALSE(fv::makeLocalImageName(dir / "pictures", name));
}

TEST(ItemImagesTest, FindImageSourceLocatesTheSrcValue) {
    struct Case {
        std::u16string_view tag;
        std::optional<std::u16string_view> value;
    };
    // The search takes the first "src" that is followed by "=", which is why lowsrc wins over src
    // and srcset is passed over. An unquoted value ends at a space and not at ">", hence "b.jpg>",
    // and an unclosed quote runs to the end of the text. Outside quotes, a ">" before any match
    // ends the search.
    const std::vector<Case> cases = {
        {u"<img src=\"http://a/b.jpg\" alt=\"x\">", u"http://a/b.jpg"},
        {u"<img src='http://a/b.jpg'>", u"http://a/b.jpg"},
        {u"<img src=http://a/b.jpg alt=x>", u"http://a/b.jpg"},
        {u"<img src=b.jpg>", u"b.jpg>"},
        {u"<img lowsrc=\"low.jpg\" src=\"b.jpg\">", u"low.jpg"},
        {u"<img srcset=\"a 2x\" src=\"b.jpg\">", u"b.jpg"},
        {u"<img src =\"b.jpg\">", u"b.jpg"},
        {u"<img src=\"open", u"open"},
        {u"<img SRC=\"b.jpg\">", std::nullopt},
        {u"<img alt=\"a\"> src=\"b.jpg\"", std::nullopt},
        {u"<img>src=\"b.jpg\"", std::nullopt},
        {u"<img src", std::nullopt},
        {u"<img src  ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.tag)));
        std::size_t start = 0;
        std::size_t length = 0;
        const bool found = fv::findImageSource(c.tag, start, length);
        ASSERT_EQ(found, c.value.has_value());
        // start and length are offsets into the tag and are used only after a successful search.
        if (found) {
            EXPECT_EQ(std::u16string(c.tag.substr(start, length)), std::u16string(*c.value));
        }
    }
}

} // namespace
