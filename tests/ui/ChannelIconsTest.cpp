/*
 * Checks which picture each channel gets by comparing rendered pixels with the default icon. A
 * test adds channels, copies icon files into their folders and then calls rebuild, which is when
 * the list takes them up. The display metrics given to the constructor decide the icon size.
 */
#include "ui/panes/ChannelIcons.h"

#include "CatalogueFixture.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace fv;

class ChannelIconsTest : public CatalogueFixture {
  protected:
    void giveIcon(int channel, const char* fixture) {
        // Call it before rebuild and once per channel: copy_file throws when favicon.ico is
        // already there.
        const auto folder = makeChannelFolder(catalogue.channels[channel].folderName);
        std::filesystem::copy_file(std::filesystem::path(FV_FIXTURES_DIR) / "fuzz" / "fuzz_icon" / fixture,
                                   folder / "favicon.ico");
    }
};

TEST_F(ChannelIconsTest, SiteIconsOfTheRightWidthAreShownAndEverythingElseGetsTheDefault) {
    addChannel(u"", u"with icon");
    addChannel(u"", u"only 48 pixels");
    addChannel(u"", u"no icon");
    giveIcon(0, "16-16bit-and-32-24bit.ico");
    giveIcon(1, "48x48-only.ico");
    ui::ChannelIcons icons(DisplayMetrics{});
    icons.rebuild(catalogue);
    // Three channels give a count of five, so the list holds two images beyond one per channel.
    ASSERT_EQ(icons.count(), 5);
    const QSize size = icons.size();
    EXPECT_EQ(size, QSize(16, 17));
    const QImage site = icons.channel(0).pixmap(size).toImage();
    const QImage fallback = icons.defaultChannel().pixmap(size).toImage();
    EXPECT_NE(site, fallback);
    EXPECT_EQ(icons.channel(1).pixmap(size).toImage(), fallback);
    EXPECT_EQ(icons.channel(2).pixmap(size).toImage(), fallback);
    // An index the list has no image for (a channel added since the last rebuild) gets the default.
    EXPECT_EQ(icons.channel(3).pixmap(size).toImage(), fallback);
    // A negative index is answered with the default too, so callers need no check of their own.
    EXPECT_EQ(icons.channel(-1).pixmap(size).toImage(), fallback);
}

TEST_F(ChannelIconsTest, DoubleDensityTakesTheThirtyTwoPixelEntry) {
    addChannel(u"", u"with icon");
    giveIcon(0, "16-16bit-and-32-24bit.ico");
    DisplayMetrics metrics;
    metrics.highResolution = true;
    ui::ChannelIcons icons(metrics);
    icons.rebuild(catalogue);
    EXPECT_EQ(icons.size(), QSize(32, 34));
    const QImage site = icons.channel(0).pixmap(icons.size()).toImage();
    // Differing from the default at 32 by 34 shows that the icon file was used at this density.
    EXPECT_NE(site, icons.defaultChannel().pixmap(icons.size()).toImage());
}

} // namespace
