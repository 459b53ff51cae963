/*
 * Follows a channel title from the properties dialog into the catalogue in memory and the stored
 * records. The test saves a channel first, then opens the window on it.
 */
#include "ModalSteps.h"
#include "WindowFixture.h"
#include "dialogs/ChannelPropertiesDialog.h"
#include "store/AppSettings.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueStorage.h"
#include "store/ChannelRecords.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace fv;

class PropertiesFromWindowTest : public WindowFixture {};

// "Properties" of the tree opens the dialog over the window; its OK reaches the store and the tree.
TEST_F(PropertiesFromWindowTest, ChangedChannelIsSavedAndShown) {
    {
        // The block ends before the window opens, so the window has to load the channel from the
        // store.
        AppSettings settings;
        SetDefaultSettings(settings);
        auto catalogue = CreateCatalogue(settings);
        AddImportedChannel(*catalogue, u"", u"Tea Times", u"http://127.0.0.1:9/tea");
        ASSERT_TRUE(SaveChannels(*catalogue));
    }
    open();
    ModalSteps steps;
    // Registered before the command, because the modal dialog has to be answered while the command
    // is still running.
    steps.on<ui::ChannelPropertiesDialog>([](ui::ChannelPropertiesDialog& dialog) {
        dialog.titleField()->setText(QStringLiteral("Morning Tea"));
        dialog.okButton()->click();
    });
    run(ui::command::Properties, 0);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(window().catalogue().channels[0].title, u"Morning Tea");
    std::vector<ChannelRecord> stored;
    ASSERT_TRUE(LoadChannelRecords(stored));
    EXPECT_EQ(stored[0].title, u"Morning Tea");
    // Typing a title also ends taking it from the feed.
    EXPECT_FALSE(stored[0].takeTitleFromFeed);
}

} // namespace
