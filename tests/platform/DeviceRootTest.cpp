/*
 * Checks where the device root lies on the host and how device paths map into it. DeviceRoot takes
 * FEEDVOLTA_DEVICE_ROOT first, then XDG_DATA_HOME, then HOME, and ToHostPath builds on its result.
 * The tests steer both through the environment, so each change goes through setVariable, which
 * remembers the old value for TearDown.
 */
#include "DeviceRoot.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace fv {
namespace {

// Sets environment variables for one test and restores them afterwards.
class DeviceRootTest : public testing::Test {
  protected:
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // A null value removes the variable, which is not the same as setting it to an empty text.
    void setVariable(const std::string& name, const char* value) {
        // Only the first change of a name saves its value; a later one in the same test would save
        // the test's own setting. The text is copied, since setenv may invalidate what getenv
        // returned.
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(DeviceRootTest, OverrideWins) {
    setVariable("FEEDVOLTA_DEVICE_ROOT", "/tmp/fv-device");
    setVariable("XDG_DATA_HOME", "/data");
    EXPECT_EQ(DeviceRoot(), std::filesystem::path("/tmp/fv-device"));
}

TEST_F(DeviceRootTest, DataHomeThenHome) {
    // An empty override counts as none, so the next variable decides.
    setVariable("FEEDVOLTA_DEVICE_ROOT", "");
    setVariable("XDG_DATA_HOME", "/data");
    setVariable("HOME", "/srv/reader");
    EXPECT_EQ(DeviceRoot(), std::filesystem::path("/data/feedVolta/device"));

    setVariable("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(DeviceRoot(), std::filesystem::path("/srv/reader/.local/share/feedVolta/device"));

    // A relative data folder is passed over as if unset, so the root does not depend on the
    // current folder.
    setVariable("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(DeviceRoot(), std::filesystem::path("/srv/reader/.local/share/feedVolta/device"));
}

TEST_F(DeviceRootTest, DevicePathsMapUnderTheRootAndNeverLeaveIt) {
    const std::filesystem::path root = "/tmp/fv-device";
    setVariable("FEEDVOLTA_DEVICE_ROOT", root.c_str());
    struct Mapping {
        std::u16string_view devicePath;
        std::filesystem::path expected;
    };
    // Both slashes separate, and empty, "." and ".." parts are dropped. A ".." does not take back
    // the part before it: Channels\..\..\x keeps Channels and gives Channels/x. Three dots are an
    // ordinary name.
    const Mapping cases[] = {
        {u"\\Program Files\\feedVolta\\setting.conf", root / "Program Files" / "feedVolta" / "setting.conf"},
        {u"", root},
        {u"\\", root},
        {u"\\\\Storage Card\\.\\Channels\\", root / "Storage Card" / "Channels"},
        {u"\\..\\..\\etc\\passwd", root / "etc" / "passwd"},
        {u"Channels\\..\\..\\x", root / "Channels" / "x"},
        {u"\\a/../../b", root / "a" / "b"},
        {u"\\..", root},
        {u"\\...\\x", root / "..." / "x"},
        {u"\\\u041A\u0430\u043D\u0430\u043B\u044B\\x",
         root / "\xD0\x9A\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xBB\xD1\x8B" / "x"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path host = ToHostPath(c.devicePath);
        EXPECT_EQ(host, c.expected) << host;
        // Checks the rule apart from the expected values: seen from the root, the path must not
        // begin with "..". The root itself gives ".", and an empty result would mean the two paths
        // are unrelated.
        const std::filesystem::path relative = host.lexically_normal().lexically_relative(root);
        EXPECT_TRUE(!relative.empty() && *relative.begin() != "..") << host;
    }
}

} // namespace
} // namespace fv
