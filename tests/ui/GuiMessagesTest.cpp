// The core's messages while the window is hidden: nobody could answer a box, so none opens and no caller
// waits; the messages go to stderr and show as boxes once the window does.

#include "MessageBox.h"
#include "dialogs/ResponsiveWait.h"
#include "ui/common/GuiMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <future>

namespace {

using namespace fv;

TEST(GuiMessagesTest, AHiddenWindowSendsMessagesToStandardErrorAndShowsThemWhenItShows) {
    QWidget window;
    ui::GuiMessages messages(window);

    testing::internal::CaptureStderr();
    // From a worker, which would wait for the answer to a box.
    auto worker = std::async(std::launch::async, [] {
        ShowMessage(u"The store is locked", kMessageCaption, MessageIcon::Error);
    });
    ui::WaitResponsively([&] { return worker.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready; },
                     QEventLoop::AllEvents);
    ShowMessage(u"The settings file is damaged", kMessageCaption, MessageIcon::Warning);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "feedVolta: The store is locked\nfeedVolta: The settings file is damaged\n");

    // Each shows in turn over the window once it is shown, and only once.
    QStringList shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.append(box->text());
            box->accept();
        }
    });
    answer.start(20);
    window.show();
    for (int waited = 0; shown.size() < 2 && waited < 5000; waited += 20)
        QTest::qWait(20);
    EXPECT_EQ(shown, QStringList({QStringLiteral("The store is locked"), QStringLiteral("The settings file is damaged")}));
    window.hide();
    window.show();
    QTest::qWait(200);
    EXPECT_EQ(shown.size(), 2);
}

} // namespace
