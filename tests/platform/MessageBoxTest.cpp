/*
 * Checks that ShowMessage passes text, caption and icon to an installed handler and leaves
 * standard error empty, and that without a handler it writes the caption and text there as UTF-8.
 */
#include "MessageBox.h"

#include <gtest/gtest.h>
#include <string>

namespace fv {
namespace {

TEST(MessageBoxTest, GoesToTheInstalledHandlerOrElseToStandardError) {
    std::u16string shown;
    MessageIcon shownIcon = MessageIcon::None;
    InstallMessageHandler([&](std::u16string_view text, std::u16string_view caption, MessageIcon icon) {
        shown = std::u16string(caption) + u"|" + std::u16string(text);
        shownIcon = icon;
    });
    testing::internal::CaptureStderr();
    ShowMessage(u"Error 105", u"feedVolta", MessageIcon::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shown, u"feedVolta|Error 105");
    EXPECT_EQ(shownIcon, MessageIcon::Error);

    // The handler refers to local variables of this test, so it must also be gone before they are.
    InstallMessageHandler(nullptr);
    testing::internal::CaptureStderr();
    ShowMessage(u"Ошибка 108", u"feedVolta", MessageIcon::None);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "feedVolta: Ошибка 108\n");
}

} // namespace
} // namespace fv
