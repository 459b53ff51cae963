/*
 * Checks that the help window lands on the right place of the help document and that the about box
 * shows its facts. Help is opened directly with a topic, and once through F1 in a dialog, where a
 * ModalSteps handler answers the window that opens. Both the address and the loaded document are
 * looked at, since an address can name an anchor the document lacks.
 */
#include "dialogs/AboutBox.h"
#include "dialogs/ChannelPropertiesDialog.h"
#include "dialogs/HelpWindow.h"

#include "DialogFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using namespace fv;
using namespace fv::ui;

// Whether the document has an anchor of the name.
bool HasAnchor(const QTextDocument& document, const QString& name) {
    // A named anchor is kept in the character format of a text fragment, so the search goes
    // through the fragments of each block.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name))
                return true;
        }
    }
    return false;
}

class HelpAndAboutTest : public DialogFixture {};

TEST_F(HelpAndAboutTest, HelpOpensAtEveryTopicTheProgramAsksFor) {
    const QString path = HelpWindow::documentPath();
    ASSERT_FALSE(path.isEmpty()) << "feedVolta.htm beside the tests";
    for (const QString topic : {"", "#Main_Contents", "#ManageCh", "#About", "#Subscription", "#Options",
                                "#Properties"}) {
        SCOPED_TRACE(topic.toStdString());
        HelpWindow help(owner.get(), metrics, font, path, topic);
        help.show();
        // An empty topic means the contents; otherwise the "#" is dropped, as fragment() gives
        // "About" for "#About".
        const QString anchor = topic.isEmpty() ? QStringLiteral("Main_Contents") : topic.mid(1);
        EXPECT_EQ(help.browser()->source().fragment(), anchor);
        EXPECT_TRUE(HasAnchor(*help.browser()->document(), anchor));
    }
}

TEST_F(HelpAndAboutTest, F1OpensTheHelpAtTheDialogsTopic) {
    ChannelRecord channel;
    InitChannelRecord(channel);
    ChannelPropertiesDialog dialog(owner.get(), channel, false, metrics, font);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QString opened;
    ModalSteps steps;
    // Set up before the key press, as the handler has to copy the topic and close the window while
    // it is open.
    steps.on<HelpWindow>([&opened](HelpWindow& help) {
        opened = help.browser()->source().fragment();
        help.okButton()->click();
    });
    QTest::keyClick(dialog.titleField(), Qt::Key_F1);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(opened, QStringLiteral("Properties"));
}

TEST_F(HelpAndAboutTest, AboutNamesTheVersionAndTheLibraries) {
    AboutBox about(owner.get(), QIcon(), metrics, font);
    about.show();
    EXPECT_EQ(about.geometry(), owner->geometry());
    EXPECT_EQ(about.helpTopic(), QStringLiteral("#About"));
    const QString libraries = about.libraries().join(QLatin1Char('\n'));
    for (const char* name : {"Qt 6", "libcurl ", "SQLite 3", "libsodium "})
        EXPECT_TRUE(libraries.contains(QLatin1String(name))) << name;
    EXPECT_TRUE(about.accessibleDescription().contains(AboutBox::kVersionText));
    about.okButton()->click();
    EXPECT_EQ(about.result(), 0);
}

} // namespace
