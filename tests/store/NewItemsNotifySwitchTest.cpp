// "Notify about new items", kept in the registry beside the program's other values.

#include "DeviceRootFixture.h"
#include "registry/Registry.h"
#include "store/NewItemsNotifySwitch.h"
#include "store/StorageLocation.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using fv::RegistryRoot;

class NewItemsNotifySwitchTest : public DeviceRootFixture {};

TEST_F(NewItemsNotifySwitchTest, OnUntilSwitchedOffAndKeptAsTheProgramsValue) {
    EXPECT_TRUE(fv::NotifiesAboutNewItems());
    EXPECT_FALSE(fv::KeyExists(RegistryRoot::LocalMachine, fv::kProgramKey)); // asking writes nothing

    ASSERT_TRUE(fv::SetNotifiesAboutNewItems(false));
    EXPECT_FALSE(fv::NotifiesAboutNewItems());
    std::uint32_t stored = 7;
    ASSERT_TRUE(fv::GetDword(RegistryRoot::LocalMachine, u"Software\\Lumvaleworks\\feedVolta", u"Notify New Items",
                             stored));
    EXPECT_EQ(stored, 0u);

    ASSERT_TRUE(fv::SetNotifiesAboutNewItems(true));
    EXPECT_TRUE(fv::NotifiesAboutNewItems());
    // Any value but 0 is on, as a hand-edited registry may hold; a value of the other type counts as missing.
    ASSERT_TRUE(fv::SetDword(RegistryRoot::LocalMachine, fv::kProgramKey, fv::kNotifyNewItemsValue, 5));
    EXPECT_TRUE(fv::NotifiesAboutNewItems());
    ASSERT_TRUE(fv::SetString(RegistryRoot::LocalMachine, fv::kProgramKey, fv::kNotifyNewItemsValue, u"0"));
    EXPECT_TRUE(fv::NotifiesAboutNewItems());
}

TEST_F(NewItemsNotifySwitchTest, ADamagedRegistryMeansOnAndRefusesTheChange) {
    ASSERT_TRUE(fv::SetNotifiesAboutNewItems(false));
    const std::filesystem::path file = fv::RegistryFile();
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
    WriteFileBytes(file, std::string(4096, '\x5a'));
    EXPECT_TRUE(fv::NotifiesAboutNewItems());
    EXPECT_FALSE(fv::SetNotifiesAboutNewItems(false));
    EXPECT_EQ(ReadFileBytes(file), std::string(4096, '\x5a'));
}

} // namespace
