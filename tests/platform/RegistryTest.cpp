/*
 * Exercises the registry calls that create, read, change and delete keys and values by root and
 * path. The fixture gives the tests a device root, and the state passes from one call to the next
 * through the registry file below it. Most tests write and read back in one process; one lets
 * several processes write together, and the last replaces the file with damaged bytes. The flag
 * from OpenOrCreateKey and the results of the Get calls tell new, existing and missing entries
 * apart.
 */
#include "registry/Registry.h"

#include "ChildProcesses.h"
#include "DeviceRootFixture.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace fv {
namespace {

constexpr auto LM = RegistryRoot::LocalMachine;
constexpr std::u16string_view kAppKey = u"Software\\Lumvaleworks\\feedVolta";

using RegistryTest = DeviceRootFixture;

TEST_F(RegistryTest, OpenOrCreateTellsWhetherTheKeyWasMissing) {
    bool created = false;
    ASSERT_TRUE(OpenOrCreateKey(LM, kAppKey, created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(KeyExists(LM, kAppKey));
    // Parent keys come into being with the key, as they do on the device.
    EXPECT_TRUE(KeyExists(LM, u"Software\\Lumvaleworks"));

    // The flag still holds true from the first call, so this also shows that opening an existing
    // key sets it back to false.
    ASSERT_TRUE(OpenOrCreateKey(LM, u"SOFTWARE\\lumvaleworks\\FEEDVOLTA", created));
    EXPECT_FALSE(created);

    // A parent that exists only because of its subkey is not created again either.
    ASSERT_TRUE(OpenOrCreateKey(LM, u"Software", created));
    EXPECT_FALSE(created);

    // The two roots are separate trees.
    EXPECT_FALSE(KeyExists(RegistryRoot::ClassesRoot, kAppKey));
    ASSERT_TRUE(OpenOrCreateKey(RegistryRoot::ClassesRoot, kAppKey, created));
    EXPECT_TRUE(created);
}

// The text of a value keeps its spelling, while the key path and the value name match in either
// case.
TEST_F(RegistryTest, KeysAndValueNamesAreCaseBlind) {
    ASSERT_TRUE(SetString(LM, kAppKey, u"Channels Path", u"\\Storage Card\\Lumvaleworks feedVolta"));
    std::u16string path;
    ASSERT_TRUE(GetString(LM, u"software\\LUMVALEWORKS\\FeedVolta", u"CHANNELS PATH", path));
    EXPECT_EQ(path, u"\\Storage Card\\Lumvaleworks feedVolta");

    // Setting under another spelling replaces the one value.
    ASSERT_TRUE(SetString(LM, u"SOFTWARE\\LUMVALEWORKS\\FEEDVOLTA", u"channels path", u"\\Program Files"));
    // Reading by the first spelling must give the new text; two values that differ in case would
    // still return the old one here.
    ASSERT_TRUE(GetString(LM, kAppKey, u"Channels Path", path));
    EXPECT_EQ(path, u"\\Program Files");

    // Only ASCII letters fold: other letters must match exactly.
    ASSERT_TRUE(SetDword(LM, u"Ключ", u"Значение", 1));
    std::uint32_t number = 0;
    EXPECT_TRUE(GetDword(LM, u"Ключ", u"Значение", number));
    EXPECT_FALSE(KeyExists(LM, u"КЛЮЧ"));
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndEveryCodeUnit) {
    // The edges of a string value: empty, with backslashes, outside ASCII, an unpaired surrogate
    // that UTF-8 can't carry, and 300 characters long.
    const std::u16string texts[] = {u"", u"\\Program Files\\Lumvaleworks\\feedVolta", u"Новости «RSS»",
                                    std::u16string(1, char16_t(0xD800)) + u"x", std::u16string(300, u'a')};
    for (const std::u16string& text : texts) {
        ASSERT_TRUE(SetString(LM, kAppKey, u"Path", text));
        // Filled beforehand so that the empty text is seen to be written: a call that left the
        // output alone would return "stale".
        std::u16string read = u"stale";
        ASSERT_TRUE(GetString(LM, kAppKey, u"Path", read));
        EXPECT_EQ(read, text);
    }
    // The numbers lie on both sides of the sign bit. 0xFFFFFFFF would come back wrong if it were
    // kept or limited as a signed 32-bit number.
    for (std::uint32_t number : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        ASSERT_TRUE(SetDword(LM, kAppKey, u"Enabled", number));
        std::uint32_t read = 12345;
        ASSERT_TRUE(GetDword(LM, kAppKey, u"Enabled", read));
        EXPECT_EQ(read, number);
    }

    // A value read as the other type is not there; setting it again changes its type.
    std::u16string text;
    std::uint32_t number = 0;
    // Both values exist from the loops above, so these calls fail because of the type alone.
    EXPECT_FALSE(GetString(LM, kAppKey, u"Enabled", text));
    EXPECT_FALSE(GetDword(LM, kAppKey, u"Path", number));
    ASSERT_TRUE(SetString(LM, kAppKey, u"Enabled", u"1"));
    EXPECT_FALSE(GetDword(LM, kAppKey, u"Enabled", number));
    EXPECT_TRUE(GetString(LM, kAppKey, u"Enabled", text));
}

TEST_F(RegistryTest, MissingKeysAndValuesFail) {
    std::u16string text;
    std::uint32_t number = 0;
    EXPECT_FALSE(KeyExists(LM, kAppKey));
    EXPECT_FALSE(GetString(LM, kAppKey, u"Path", text));
    EXPECT_FALSE(GetDword(LM, kAppKey, u"Enabled", number));
    // Deleting what isn't there reports false, so a caller can tell it from a deletion that took
    // place.
    EXPECT_FALSE(DeleteValue(LM, kAppKey, u"Path"));
    EXPECT_FALSE(DeleteKey(LM, kAppKey));

    ASSERT_TRUE(SetString(LM, kAppKey, u"Path", u"\\Program Files\\feedVolta"));
    EXPECT_FALSE(GetString(LM, kAppKey, u"Channels Path", text));
    EXPECT_TRUE(DeleteValue(LM, kAppKey, u"path"));
    EXPECT_FALSE(GetString(LM, kAppKey, u"Path", text));
    EXPECT_FALSE(DeleteValue(LM, kAppKey, u"Path"));
    // Removing the last value leaves the key itself in place, now empty.
    EXPECT_TRUE(KeyExists(LM, kAppKey));
}

// Builds a key with two levels below it and neighbours with similar paths, deletes the key, and
// checks each of them.
TEST_F(RegistryTest, DeleteKeyTakesItsValuesAndSubkeysOnly) {
    ASSERT_TRUE(SetDword(LM, u"Soft\\App", u"Top", 1));
    ASSERT_TRUE(SetDword(LM, u"Soft\\App\\Sub", u"Inner", 2));
    ASSERT_TRUE(SetDword(LM, u"Soft\\App\\Sub\\Deeper", u"Innermost", 3));
    // Neighbours whose paths share the key's text, or sort right beside its subkeys, stay.
    ASSERT_TRUE(SetDword(LM, u"Soft\\Apple", u"Neighbour", 4));
    // In character order "[" (0x5B), the backslash (0x5C) and "]" (0x5D) follow one another, so
    // these two keys sort directly before and after the subkeys of App. A deletion by a range of
    // paths that is one step too wide would take one of them, and one by bare prefix would take
    // Apple as well.
    ASSERT_TRUE(SetDword(LM, u"Soft\\App]", u"Neighbour", 5));
    ASSERT_TRUE(SetDword(LM, u"Soft\\App[", u"Neighbour", 6));
    ASSERT_TRUE(SetDword(RegistryRoot::ClassesRoot, u"Soft\\App\\Sub", u"OtherRoot", 7));

    // The other spelling shows that the subkeys, too, are found without regard to case.
    ASSERT_TRUE(DeleteKey(LM, u"SOFT\\APP"));

    EXPECT_FALSE(KeyExists(LM, u"Soft\\App"));
    EXPECT_FALSE(KeyExists(LM, u"Soft\\App\\Sub"));
    EXPECT_FALSE(KeyExists(LM, u"Soft\\App\\Sub\\Deeper"));
    EXPECT_TRUE(KeyExists(LM, u"Soft"));
    for (std::u16string_view neighbour : {u"Soft\\Apple", u"Soft\\App]", u"Soft\\App["})
        EXPECT_TRUE(KeyExists(LM, neighbour)) << std::string(neighbour.begin(), neighbour.end());
    std::uint32_t number = 0;
    EXPECT_TRUE(GetDword(LM, u"Soft\\Apple", u"Neighbour", number));
    EXPECT_TRUE(GetDword(RegistryRoot::ClassesRoot, u"Soft\\App\\Sub", u"OtherRoot", number));

    // A key made again under the same path starts without the old values.
    bool created = false;
    ASSERT_TRUE(OpenOrCreateKey(LM, u"Soft\\App\\Sub", created));
    EXPECT_TRUE(created);
    EXPECT_FALSE(GetDword(LM, u"Soft\\App\\Sub", u"Inner", number));
    // App came back as the parent of the new key and must be just as empty.
    EXPECT_FALSE(GetDword(LM, u"Soft\\App", u"Top", number));
}

TEST_F(RegistryTest, MalformedPathsAreRefused) {
    // In turn: an empty path, a leading separator, a trailing one, a doubled one, and a separator
    // alone. Each would contain a key with an empty name.
    for (std::u16string_view path : {u"", u"\\Software", u"Software\\", u"Software\\\\feedVolta", u"\\"}) {
        bool created = false;
        std::uint32_t number = 0;
        EXPECT_FALSE(OpenOrCreateKey(LM, path, created));
        EXPECT_FALSE(SetDword(LM, path, u"Enabled", 1));
        EXPECT_FALSE(GetDword(LM, path, u"Enabled", number));
        EXPECT_FALSE(KeyExists(LM, path));
        EXPECT_FALSE(DeleteKey(LM, path));
    }
    // Some of the refused paths begin with a valid "Software". None may leave that parent behind,
    // so a path has to be checked whole before anything is created.
    EXPECT_FALSE(KeyExists(LM, u"Software"));
}

// Gives each child and index a name of its own, such as "Value 2-17". The text is ASCII, so it can
// be widened character by character.
std::u16string ValueName(int child, int index) {
    const std::string name = "Value " + std::to_string(child) + "-" + std::to_string(index);
    return std::u16string(name.begin(), name.end());
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing) {
    // The children start on a device root without a registry, so they also race to create it.
    constexpr int kChildren = 4;
    constexpr int kValuesEach = 60;
    // Each child opens the shared key, writes a value and reads it again 60 times over. A call
    // that fails because another process holds the registry ends the child with 1, so waiting for
    // the others has to happen inside the registry calls.
    const std::vector<int> statuses = RunInChildren(kChildren, [](int child) {
        for (int i = 0; i < kValuesEach; ++i) {
            bool created = false;
            std::uint32_t read = 0;
            if (!OpenOrCreateKey(LM, u"Shared\\Key", created) ||
                !SetDword(LM, u"Shared\\Key", ValueName(child, i),
                          static_cast<std::uint32_t>(child * 1000 + i)) ||
                !GetDword(LM, u"Shared\\Key", ValueName(child, i), read))
                return 1;
        }
        return 0;
    });
    for (int status : statuses)
        EXPECT_EQ(status, 0);
    for (int child = 0; child < kChildren; ++child) {
        for (int i = 0; i < kValuesEach; ++i) {
            std::uint32_t read = 0;
            // The parent looks up all 240 values after the children have ended. Each number names
            // its writer: child 3 at index 59 wrote 3059, so a value mixed up between children
            // would show.
            ASSERT_TRUE(GetDword(LM, u"Shared\\Key", ValueName(child, i), read)) << child << " " << i;
            EXPECT_EQ(read, static_cast<std::uint32_t>(child * 1000 + i));
        }
    }
}

TEST_F(RegistryTest, ADamagedRegistrySaysWhyAndNothingIsWrittenIntoIt) {
    EXPECT_EQ(RegistryDamage(), ""); // none yet: a fresh device
    ASSERT_TRUE(SetString(LM, u"Software\\A", u"Path", u"\\Storage Card"));
    EXPECT_EQ(RegistryDamage(), "");

    // Each case pairs the bytes put in place of the registry with the exact reason expected from
    // RegistryDamage.
    const struct {
        std::string bytes;
        std::string damage;
    } cases[] = {
        {"", "it is empty"},
        {std::string(4096, '\x5a'), "file is not a database"},
    };
    const std::filesystem::path file = RegistryFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // SQLite keeps these two files beside a database in write-ahead mode. Left in place, they
        // could bring back pages of the old registry over the bytes written here.
        for (const char* suffix : {"-wal", "-shm"})
            std::filesystem::remove(file.string() + suffix);
        // The bytes go in before the time is set back, since writing would make the file look new
        // again.
        WriteFileBytes(file, c.bytes);
        // Empty for a while: no program is creating it.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

        EXPECT_EQ(RegistryDamage(), c.damage);
        bool created = false;
        EXPECT_FALSE(OpenOrCreateKey(LM, u"Software\\A", created));
        EXPECT_FALSE(SetString(LM, u"Software\\A", u"Path", u"\\Program Files"));
        std::u16string value;
        EXPECT_FALSE(GetString(LM, u"Software\\A", u"Path", value));
        // The refused calls must leave the damaged file byte for byte as it was, neither repaired
        // nor replaced by a fresh registry.
        EXPECT_EQ(ReadFileBytes(file), c.bytes);
    }
}

} // namespace
} // namespace fv
