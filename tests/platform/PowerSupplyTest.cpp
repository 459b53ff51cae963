// Mains power as the kernel lists it, and the registry's "Cradled" that follows it.

#include "DeviceRootFixture.h"
#include "connection/PowerSupply.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

namespace {

class PowerSupplyTest : public DeviceRootFixture {
  protected:
    void supply(const char* name, const char* type, const char* online) {
        std::filesystem::create_directories(supplies_.path() / name);
        WriteFileBytes(supplies_.path() / name / "type", std::string(type) + "\n");
        if (online)
            WriteFileBytes(supplies_.path() / name / "online", std::string(online) + "\n");
    }
    static std::optional<std::uint32_t> Cradled() {
        std::uint32_t value = 0;
        if (!fv::GetDword(fv::RegistryRoot::LocalMachine, u"System\\State\\Hardware", u"Cradled", value))
            return std::nullopt;
        return value;
    }
    TempDir supplies_;
};

TEST_F(PowerSupplyTest, CradledFollowsMainsPowerOnlyWhereTheMachineReportsIt) {
    // A desktop lists no supply at all: it is always on mains power.
    EXPECT_EQ(fv::MainsPowerOnline(supplies_.path()), true);
    EXPECT_EQ(fv::MainsPowerOnline(supplies_.path() / "missing"), true);

    supply("BAT0", "Battery", nullptr);
    EXPECT_FALSE(fv::MainsPowerOnline(supplies_.path()));
    EXPECT_FALSE(fv::KeepCradledWithMainsPower(supplies_.path()));
    EXPECT_FALSE(Cradled()); // left alone without a mains supply

    supply("AC", "Mains", "0");
    EXPECT_EQ(fv::MainsPowerOnline(supplies_.path()), false);
    EXPECT_TRUE(fv::KeepCradledWithMainsPower(supplies_.path()));
    EXPECT_EQ(Cradled(), 0u);
    EXPECT_FALSE(fv::KeepCradledWithMainsPower(supplies_.path())); // unchanged: not written again

    supply("DOCK", "Mains", "1");
    EXPECT_EQ(fv::MainsPowerOnline(supplies_.path()), true);
    EXPECT_TRUE(fv::KeepCradledWithMainsPower(supplies_.path()));
    EXPECT_EQ(Cradled(), 1u);
}

} // namespace
