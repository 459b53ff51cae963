/*
 * Checks two rules that tie the ClearAll mode to automatic refresh. As the default mode, ClearAll
 * rules automatic refresh out; as the mode of a single channel, it gives way to the default once
 * automatic refresh is on. The fixture fills a catalogue with channels of given modes and reads
 * the modes back in the same order.
 */
#include "store/RefreshModeRule.h"

#include "CatalogueFixture.h"
#include "store/RefreshMode.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

class RefreshModeRuleTest : public CatalogueFixture {
  protected:
    std::vector<RefreshMode> modes() const {
        std::vector<RefreshMode> result;
        for (const ChannelRecord& channel : catalogue.channels)
            result.push_back(channel.refreshMode);
        return result;
    }
    void giveModes(const std::vector<RefreshMode>& modes) {
        for (std::size_t k = 0; k < modes.size(); ++k) {
            addChannel(u"", u"channel" + std::u16string(1, static_cast<char16_t>(u'a' + k)));
            // Relies on addChannel appending the new channel at the end of the list.
            catalogue.channels.back().refreshMode = modes[k];
        }
    }
};

TEST(AutoUpdatePossibleTest, OnlyClearAllAsDefaultModeForbidsAutomaticRefresh) {
    struct Case {
        std::uint8_t defaultMode;
        bool possible;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}})
        EXPECT_EQ(AutoUpdatePossible(c.defaultMode), c.possible) << int(c.defaultMode);
}

TEST_F(RefreshModeRuleTest, WithAutomaticRefreshOnClearAllChannelsTakeTheDefaultAndOthersKeepTheirMode) {
    const std::vector<RefreshMode> before{RefreshMode::ClearAll, RefreshMode::Synchronize, RefreshMode::Default,
                                          RefreshMode::ClearRead, RefreshMode::ClearAll};
    giveModes(before);

    settings.autoUpdate = 0;
    // With automatic refresh off, ClearAll channels stay as they are.
    EXPECT_EQ(YieldClearAllToDefault(catalogue), 0u);
    EXPECT_EQ(modes(), before);

    settings.autoUpdate = 1;
    // The result is the number of channels changed, here the first and the last.
    EXPECT_EQ(YieldClearAllToDefault(catalogue), 2u);
    EXPECT_EQ(modes(), (std::vector<RefreshMode>{RefreshMode::Default, RefreshMode::Synchronize, RefreshMode::Default,
                                                 RefreshMode::ClearRead, RefreshMode::Default}));
    // A second call finds no ClearAll channel left and changes nothing.
    EXPECT_EQ(YieldClearAllToDefault(catalogue), 0u);
}

} // namespace
