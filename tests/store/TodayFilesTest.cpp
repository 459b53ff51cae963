// The Today item's files: today.conf, handle.conf and its registry switch.

#include "DeviceRootFixture.h"
#include "ipc/LocalSocketLine.h"
#include "registry/Registry.h"
#include "store/TodayConfig.h"
#include "store/TodayItemSwitch.h"

#include <gtest/gtest.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/un.h>
#include <thread>

namespace {

class TodayFilesTest : public DeviceRootFixture {
  protected:
    // Names the default install folder outright, which holds as long as a test sets no Path value.
    // It does not create the folder.
    std::filesystem::path installFile(const char* name) const {
        return root() / "Program Files" / "Lumvaleworks" / "feedVolta" / name;
    }
};

TEST_F(TodayFilesTest, ConfigDefaultsWhenMissingOrShortAndRoundTrips) {
    const fv::TodayConfig defaults;
    EXPECT_EQ(fv::LoadTodayConfig(), defaults);
    EXPECT_EQ(defaults.position, (std::array<std::uint8_t, 3>{0, 1, 2}));
    EXPECT_EQ(defaults.shown, (std::array<std::uint8_t, 3>{1, 0, 0}));

    fv::TodayConfig config;
    config.position = {1, 0, 2};
    config.shown = {1, 1, 1};
    config.bold = 1;
    ASSERT_TRUE(fv::SaveTodayConfig(config));
    // Position and shown flag alternate for each line, and bold comes last: 1 1, 0 1, 2 1, then 1.
    // The length is given because the zero byte would otherwise end the string after two bytes.
    EXPECT_EQ(ReadFileBytes(installFile("today.conf")), std::string("\x01\x01\x00\x01\x02\x01\x01", 7));
    EXPECT_EQ(fv::LoadTodayConfig(), config);

    // With the last byte missing, the whole file is set aside for the defaults; the six bytes
    // present are not used.
    WriteFileBytes(installFile("today.conf"), std::string("\x01\x01\x00\x01\x02\x01", 6));
    EXPECT_EQ(fv::LoadTodayConfig(), defaults);
}

TEST_F(TodayFilesTest, ADamagedConfigGivesTheDefaultsSaysWhyAndIsNeverSavedOver) {
    // A good file is exactly 7 bytes long, its bytes 0, 2 and 4 hold 0, 1 and 2 in some order, and
    // the others are 0 or 1. The third case repeats position 0 and the fourth has a 7, so both
    // break the rule for positions.
    const struct {
        std::string file;
        std::string damage;
    } cases[] = {
        {std::string("\x01\x01\x00\x01\x02\x01", 6), "it is 6 bytes long, not 7"},
        {std::string("\x01\x01\x00\x01\x02\x01\x01\x00", 8), "it is 8 bytes long, not 7"},
        {std::string("\x00\x01\x00\x01\x02\x01\x01", 7), "the line positions are not 0, 1 and 2"},
        {std::string("\x00\x01\x01\x01\x07\x01\x01", 7), "the line positions are not 0, 1 and 2"},
        {std::string("\x00\x02\x01\x01\x02\x01\x01", 7), "byte 1 holds 2, not 0 or 1"},
        {std::string("\x00\x01\x01\x01\x02\x01\xFF", 7), "byte 6 holds 255, not 0 or 1"},
    };
    fv::TodayConfig chosen;
    chosen.shown = {1, 1, 1};
    std::filesystem::create_directories(installFile("today.conf").parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        WriteFileBytes(installFile("today.conf"), c.file);
        std::string damage;
        EXPECT_EQ(fv::LoadTodayConfig(&damage), fv::TodayConfig{});
        EXPECT_EQ(damage, c.damage);
        // Saving is refused as long as the damaged file is there, even for a valid config; once it
        // is removed below, the same save succeeds.
        EXPECT_FALSE(fv::SaveTodayConfig(chosen));
        EXPECT_EQ(ReadFileBytes(installFile("today.conf")), c.file);
    }
    std::filesystem::remove(installFile("today.conf"));
    // Starts with some text so that the check below shows the call clearing it.
    std::string damage = "unset";
    EXPECT_EQ(fv::LoadTodayConfig(&damage), fv::TodayConfig{});
    EXPECT_EQ(damage, ""); // missing: the defaults, and nothing wrong
    EXPECT_TRUE(fv::SaveTodayConfig(chosen));
}

TEST_F(TodayFilesTest, SwitchIsOffWithoutTheKeyAndAskingLeavesNoKey) {
    EXPECT_FALSE(fv::IsTodayItemEnabled());
    // Has to come before the first SetTodayItemEnabled, which may create the key.
    EXPECT_FALSE(fv::KeyExists(fv::RegistryRoot::LocalMachine, fv::kTodayItemKey));
    ASSERT_TRUE(fv::SetTodayItemEnabled(true));
    EXPECT_TRUE(fv::IsTodayItemEnabled());
    ASSERT_TRUE(fv::SetTodayItemEnabled(false));
    EXPECT_FALSE(fv::IsTodayItemEnabled());
}

TEST_F(TodayFilesTest, ItemKeepsTheScheduleOnlyWhileItAnswers) {
    ASSERT_TRUE(fv::SetTodayItemEnabled(true));
    EXPECT_FALSE(fv::TodayItemKeepsSchedule()); // switched on, but no item runs

    // A stand-in for the item's endpoint that answers one request.
    const std::filesystem::path socketPath = root() / "item.socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The socket listens before the thread starts, so a connection made before accept is reached
    // waits in the queue and is not refused.
    ASSERT_EQ(listen(listener, 1), 0);
    std::string request;
    std::thread item([&] {
        const int connection = accept(listener, nullptr, nullptr);
        char buffer[64] = {};
        const ssize_t got = read(connection, buffer, sizeof buffer - 1);
        // An end of input or a failed read leaves the request empty, and the comparison below then
        // fails.
        request.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
        [[maybe_unused]] const ssize_t written = write(connection, "0\n", 2);
        close(connection);
    });
    ASSERT_TRUE(fv::WriteTodayItemEndpoint(socketPath));
    EXPECT_EQ(fv::ReadTodayItemEndpoint(), socketPath);
    // The thread accepts a single connection, so only one call that contacts the item may be made
    // before the join.
    EXPECT_TRUE(fv::TodayItemKeepsSchedule());
    // The thread writes request, so it must have ended before the test reads it.
    item.join();
    close(listener);
    EXPECT_EQ(request, "command 0\n");

    fv::RemoveTodayItemEndpoint();
    EXPECT_FALSE(fv::ReadTodayItemEndpoint());
    EXPECT_FALSE(fv::NotifyTodayItem(fv::kTodayItemReloadCommand));
}

} // namespace
