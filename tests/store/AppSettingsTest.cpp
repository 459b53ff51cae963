/*
 * Checks how the settings travel between the AppSettings structure, its fixed 516-byte image and
 * the file under the device root. Defaults are set first and LoadSettings then overlays what the
 * file holds, so a missing or damaged file leaves them in place. SaveSettings writes the image
 * with an empty password field and keeps the password in the credential storage, from which a
 * later load brings it back. The tests compare raw bytes at fixed offsets as well as whole
 * structures, so a moved field shows up even when writing and reading still agree with each other.
 */
#include "store/AppSettings.h"

#include "DeviceRootFixture.h"
#include "bytes/LittleEndian.h"
#include "store/StorageLocation.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Builds the number from its highest byte down, since the file is little-endian: A0 05 00 00
// becomes 0x05A0, which is 1440. The offset must leave four bytes before the end of the array.
std::int32_t Int32At(const std::array<std::uint8_t, fv::kSettingsSize>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(value);
}

// The size is passed along because the image is full of zero bytes, at which a plain C string
// would end.
std::string AsString(const std::array<std::uint8_t, fv::kSettingsSize>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class AppSettingsTest : public DeviceRootFixture {
  protected:
    fs::path SettingsFile() const {
        return root() / "Program Files" / "Lumvaleworks" / "feedVolta" / "setting.conf";
    }

    // Creates the folders first, because tests use this to plant a file before anything has been
    // saved.
    void WriteSettingsFile(std::string_view bytes) const {
        fs::create_directories(SettingsFile().parent_path());
        WriteFileBytes(SettingsFile(), bytes);
    }

    // Gives the state a caller must set up before LoadSettings, and the value to compare with when
    // loading should change nothing.
    static fv::AppSettings Defaults() {
        fv::AppSettings settings;
        fv::SetDefaultSettings(settings);
        return settings;
    }
};

TEST_F(AppSettingsTest, WithoutSettingsFileTheDefaultsHold) {
    fv::AppSettings settings = Defaults();
    // An empty result means no damage, and a missing file counts as none.
    EXPECT_EQ(fv::LoadSettings(settings), "");
    EXPECT_EQ(settings, Defaults());
    EXPECT_EQ(settings.layoutMode, 2);
    EXPECT_EQ(settings.textSize, 2); // Medium
    EXPECT_EQ(settings.customSort, 1);
    EXPECT_EQ(settings.defaultRefreshMode, 1); // Synchronize
    EXPECT_EQ(settings.markReadDelay, 5);
    EXPECT_EQ(settings.markReadEnabled, 1);
    EXPECT_EQ(settings.loadImages, 1);
    EXPECT_EQ(settings.autoUpdate, 0);
    EXPECT_EQ(settings.autoInterval, 1440);
    EXPECT_EQ(settings.activeSyncOnly, 1);
    EXPECT_EQ(settings.proxyPort, 80);
    EXPECT_TRUE(settings.proxyPassword.empty());
}

TEST_F(AppSettingsTest, DefaultsLandAtTheirOffsets) {
    const auto bytes = fv::SerializeSettings(Defaults());
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 5);
    EXPECT_EQ(Int32At(bytes, 228), 2);
    // Five one-byte fields in a row, beginning with text_size at 232.
    EXPECT_EQ(std::vector<int>(bytes.begin() + 232, bytes.begin() + 237), (std::vector<int>{2, 1, 1, 1, 0}));
    EXPECT_EQ(Int32At(bytes, 248), 80);
    EXPECT_EQ(Int32At(bytes, 476), 1440);
    EXPECT_EQ(bytes[512], 1);
    // Mode 1 block at 4: tree portrait at 40, second pane portrait at 4, preview shown 1, 1 at 36.
    EXPECT_EQ(Int32At(bytes, 4 + 40 + 8), 240);
    // Each offset is block start + rectangle start + number within the rectangle. A rectangle
    // holds four 32-bit numbers, so + 12 is the fourth: 4 + 40 + 12 = 56.
    EXPECT_EQ(Int32At(bytes, 4 + 40 + 12), 99);
    EXPECT_EQ(Int32At(bytes, 4 + 4 + 4), 109);
    EXPECT_EQ(Int32At(bytes, 4 + 4 + 12), 159);
    EXPECT_EQ(bytes[4 + 36], 1);
    EXPECT_EQ(bytes[4 + 109], 0);
    // Mode 2 block at 116: list portrait at 76, landscape second pane at 20, trailing flags 1, 1.
    EXPECT_EQ(Int32At(bytes, 116 + 76 + 4), 22);
    EXPECT_EQ(Int32At(bytes, 116 + 76 + 12), 100);
    EXPECT_EQ(Int32At(bytes, 116 + 20 + 4), 100);
    EXPECT_EQ(Int32At(bytes, 116 + 20 + 12), 88);
    EXPECT_EQ(bytes[116 + 108], 1);
    EXPECT_EQ(bytes[116 + 109], 1);
}

TEST_F(AppSettingsTest, PaneDefaultsFollowTheScreen) {
    // The last two cases have the same screen and differ only in DPI. The list's top edge follows
    // the DPI (22 at 96, 44 at 192), while the other sizes follow the screen: a tree 150 wide on
    // the 240 screen is 300 wide on the 480 one at either DPI.
    const struct {
        fv::DisplayMetrics metrics;
        fv::PaneRect listPortrait;
        fv::PaneRect treeLandscape;
    } cases[] = {
        {fv::ComputeDisplayMetrics(240, 320, 96), {0, 22, 240, 100}, {0, 0, 150, 189}},
        {fv::ComputeDisplayMetrics(480, 640, 192), {0, 44, 480, 200}, {0, 0, 300, 378}},
        {fv::ComputeDisplayMetrics(480, 640, 96), {0, 22, 480, 200}, {0, 0, 300, 378}},
    };
    for (const auto& c : cases) {
        fv::AppSettings settings;
        fv::SetDefaultSettings(settings, c.metrics);
        EXPECT_EQ(settings.listLayout.list[fv::kPortrait], c.listPortrait);
        EXPECT_EQ(settings.treeLayout.tree[fv::kLandscape], c.treeLandscape);
    }
    const fv::DisplayMetrics square = fv::ComputeDisplayMetrics(480, 480, 192);
    EXPECT_TRUE(square.square && square.highResolution && !square.lowDpi);
}

TEST_F(AppSettingsTest, SavedFileReadsBackByteForByteWithAnEmptyPasswordField) {
    fv::AppSettings settings = Defaults();
    settings.layoutMode = 1;
    settings.selectedChannel = 17;
    settings.useProxy = 1;
    settings.proxyPort = 3128;
    settings.proxyServer = u"proxy.example.net";
    settings.proxyUser = u"пользователь";
    settings.proxyPassword = u"Sesame-42";
    settings.lastRefresh = {2025, 3, 1, 10, 8, 30, 5, 0};
    settings.reserved237 = {7, 8, 9}; // kept as read
    settings.treeLayout.previewFirst = {1, 0};
    ASSERT_TRUE(fv::SaveSettings(settings));

    const std::string written = ReadFileBytes(SettingsFile());
    ASSERT_EQ(written.size(), fv::kSettingsSize);
    // Clearing the password must be the only difference between the settings in memory and the
    // bytes on disk.
    fv::AppSettings expected = settings;
    expected.proxyPassword.clear();
    EXPECT_EQ(written, AsString(fv::SerializeSettings(expected)));
    // The password field is 60 bytes at offset 412. It must be zeroed throughout, so that not even
    // its length shows.
    EXPECT_EQ(written.substr(412, 60), std::string(60, '\0'));
    // Searched for both as UTF-16, the form texts have in the file, and as single bytes.
    EXPECT_EQ(written.find(fv::Utf16ToBytes(u"Sesame")), std::string::npos);
    EXPECT_EQ(written.find("Sesame"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(SettingsFile().parent_path()))
        EXPECT_EQ(entry.path().filename(), "setting.conf"); // no temporary file left

    fv::AppSettings loaded = Defaults();
    EXPECT_EQ(fv::LoadSettings(loaded), "");
    // The comparison includes the password, which cannot have come from the file just checked.
    EXPECT_EQ(loaded, settings);
    ASSERT_TRUE(fv::SaveSettings(loaded));
    // Saving what was loaded must not change a byte, so values the program does not interpret have
    // to survive the round trip.
    EXPECT_EQ(ReadFileBytes(SettingsFile()), written);
}

TEST_F(AppSettingsTest, ADamagedFileIsReportedLeavesTheDefaultsAndIsNeverSavedOver) {
    fv::AppSettings stored = Defaults();
    stored.useProxy = 1;
    stored.proxyServer = u"proxy.example.net";
    const std::string whole = AsString(fv::SerializeSettings(stored));
    // Overwrites bytes in a copy of the intact image. The length stays at 516, so the changed
    // value is what gets reported and not the size.
    const auto changed = [&whole](std::size_t offset, std::string_view bytes) {
        std::string file = whole;
        file.replace(offset, bytes.size(), bytes);
        return file;
    };
    std::string noise(fv::kSettingsSize, '\0');
    // A fixed seed gives the same noise in every run. The bytes come from the upper half of the
    // state because the low bits of such a generator repeat after short periods.
    std::uint32_t state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    // The messages depend on each field's type: 0xC7 is read as signed, 199 - 256 = -57, while
    // 0x86 stays 134. Fifty letters fill proxy_server and leave no room for its terminator. In
    // next_update, E9 07 is the year 2025 and 0D 00 the month 13. Strings with zero bytes are
    // given a length, since the literal alone would end at the first one.
    const struct {
        std::string file;
        std::string damage;
    } cases[] = {
        {whole.substr(0, 200), "it is 200 bytes long, not 516"},
        {whole + "x", "it is 517 bytes long, not 516"},
        {"", "it is 0 bytes long, not 516"},
        {changed(1, "\xC7"), "mark_read_delay holds -57, outside 0 to 99"},
        {changed(232, "\x86"), "text_size holds 134, outside 0 to 4"},
        {changed(0, "\x04"), "default_mode holds 4, outside 1 to 3"},
        {changed(244, "\x02"), "use_proxy holds 2, outside 0 to 1"},
        {changed(248, std::string("\0\0\0\0", 4)), "proxy_port holds 0, outside 1 to 65535"},
        {changed(252, fv::Utf16ToBytes(std::u16string(50, u's'))), "proxy_server has no end"},
        {changed(4, "\x02"), "the layout of mode 1 holds 2, outside 0 to 1"},
        {changed(496, std::string("\xE9\x07\x0D\0", 4)), "next_update holds 13, outside 0 to 12"},
        {noise, ""}, // some value out of its range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        WriteSettingsFile(c.file);
        fv::AppSettings settings = Defaults();
        const std::string damage = fv::LoadSettings(settings);
        if (c.damage.empty())
            EXPECT_FALSE(damage.empty());
        else
            EXPECT_EQ(damage, c.damage);
        // SettingsFileDamage must give the same reason as the load that has just failed.
        EXPECT_EQ(fv::SettingsFileDamage(), damage);
        EXPECT_EQ(settings, Defaults());
        // ReadSettingsFile has no defaults to fall back on, so damage gives it an all-zero
        // structure.
        EXPECT_EQ(fv::ReadSettingsFile(), fv::AppSettings{});
        // Saving is refused while the file is damaged, so what may still be recoverable in it is
        // kept; the next check compares its bytes.
        EXPECT_FALSE(fv::SaveSettings(settings));
        EXPECT_EQ(ReadFileBytes(SettingsFile()), c.file);
    }

    // What the program writes is whole: a time never set, a password left in the field by an old file.
    fv::AppSettings old = stored;
    old.proxyPassword = u"legacy";
    old.lastRefresh = {2025, 12, 0, 31, 23, 59, 59, 999};
    WriteSettingsFile(AsString(fv::SerializeSettings(old)));
    fv::AppSettings settings = Defaults();
    EXPECT_EQ(fv::LoadSettings(settings), "");
    EXPECT_EQ(settings, old);

    fs::remove(SettingsFile());
    // A folder in the file's place exists but cannot be read. It must count as damage and not as a
    // missing file, or the save below would be allowed.
    fs::create_directory(SettingsFile());
    EXPECT_EQ(fv::SettingsFileDamage(), "it cannot be read");
    EXPECT_FALSE(fv::SaveSettings(Defaults()));
}

// Follows a password from the file's own field into the credential storage: it is loaded from the
// file, saved, found gone from the file, and loaded again.
TEST_F(AppSettingsTest, PasswordInAnOldFileIsUsedAndMovesOutWithTheNextSave) {
    fv::AppSettings old = Defaults();
    old.proxyPassword = u"legacy";
    WriteSettingsFile(AsString(fv::SerializeSettings(old)));

    fv::AppSettings settings = Defaults();
    fv::LoadSettings(settings);
    EXPECT_EQ(settings.proxyPassword, u"legacy");

    ASSERT_TRUE(fv::SaveSettings(settings));
    EXPECT_EQ(ReadFileBytes(SettingsFile()).find(fv::Utf16ToBytes(u"legacy")), std::string::npos);
    fv::AppSettings again = Defaults();
    fv::LoadSettings(again);
    // The file no longer holds the password, so this value comes from the credential storage.
    EXPECT_EQ(again.proxyPassword, u"legacy");

    // An emptied password is gone from the credential storage too.
    again.proxyPassword.clear();
    ASSERT_TRUE(fv::SaveSettings(again));
    fv::AppSettings cleared = Defaults();
    fv::LoadSettings(cleared);
    EXPECT_TRUE(cleared.proxyPassword.empty());
}

TEST_F(AppSettingsTest, TextsWithoutTerminatorAreCutToTheirCapacity) {
    auto bytes = fv::SerializeSettings(Defaults());
    const std::string server = fv::Utf16ToBytes(std::u16string(50, u's'));
    // 50 UTF-16 units are 100 bytes, which fill the field from 252 to 351 without a terminator.
    std::memcpy(bytes.data() + 252, server.data(), server.size());
    // Called directly, because LoadSettings would report this image as damaged. One unit is kept
    // for the terminator, so 49 letters remain and the text does not run on into proxyUser.
    const fv::AppSettings settings = fv::DeserializeSettings(bytes);
    EXPECT_EQ(settings.proxyServer, std::u16string(49, u's'));
    EXPECT_TRUE(settings.proxyUser.empty());
}

} // namespace

namespace {

// ReadSettingsFile differs from LoadSettings in two ways: without a file it gives zeros instead of
// leaving defaults, and it does not bring in the stored password.
TEST_F(AppSettingsTest, ReadingTheFileAloneGivesZerosWithoutItAndNeverThePassword) {
    EXPECT_EQ(fv::ReadSettingsFile(), fv::AppSettings{});
    fv::AppSettings settings;
    fv::SetDefaultSettings(settings);
    settings.autoUpdate = 1;
    // Only the year is set. A month of 0 is within the accepted range, so the file still counts as
    // whole.
    settings.nextUpdate.year = 2031;
    settings.proxyPassword = u"secret";
    ASSERT_TRUE(fv::SaveSettings(settings));
    fv::AppSettings read = fv::ReadSettingsFile();
    EXPECT_TRUE(read.proxyPassword.empty());
    // Puts the one expected difference back, so that the comparison covers all the other fields.
    read.proxyPassword = settings.proxyPassword;
    EXPECT_EQ(read, settings);
}

} // namespace
