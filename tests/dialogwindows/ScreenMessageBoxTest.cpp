/*
 * Checks that a message box fits within its owner window, which plays the part of a small device
 * screen, at three sizes and with a short and a long text. The box is shown, pending events are
 * run, and only then is its geometry read. The long text must sit in a scroller, with the button
 * still within reach.
 */
#include "dialogs/ScreenMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using fv::ui::ScreenMessageBox;

struct Screen {
    int width;
    int height;
    int textSize;
};

// The failures of a refresh of many channels, one paragraph each.
QString LongList(int channels) {
    QString text = QStringLiteral("These channels could not be refreshed:");
    for (int k = 1; k <= channels; ++k)
        text += QStringLiteral("\n\nChannel number %1: Failed to connect to 127.0.0.1 port 9 after 0 ms: "
                               "Couldn't connect to server")
                    .arg(k);
    return text;
}

TEST(ScreenMessageBoxTest, EveryBoxStaysInsideTheScreenAndALongTextScrollsAboveItsButton) {
    for (const Screen screen : {Screen{480, 640, 26}, Screen{240, 320, 13}, Screen{320, 240, 13}}) {
        SCOPED_TRACE(screen.width);
        QWidget owner;
        QFont font = owner.font();
        font.setPixelSize(screen.textSize);
        owner.resize(screen.width, screen.height);
        owner.move(0, 0);
        owner.show();
        for (const int channels : {1, 12}) {
            SCOPED_TRACE(channels);
            ScreenMessageBox box(QMessageBox::Warning, QStringLiteral("feedVolta"), LongList(channels),
                                 QMessageBox::Ok, &owner);
            box.setFont(font);
            box.show();
            // Layout may wait for queued events, so the sizes are read only after these have run.
            QApplication::processEvents();
            // The owner's client area in global coordinates, the same system frameGeometry() uses
            // for a top-level window.
            const QRect area(owner.mapToGlobal(QPoint(0, 0)), owner.size());
            EXPECT_EQ(box.screenArea(), area);
            EXPECT_TRUE(area.contains(box.frameGeometry()))
                << box.frameGeometry().width() << "x" << box.frameGeometry().height();
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            EXPECT_TRUE(ok->isVisible());
            // The button's corner is mapped into the box first, as its own position is relative to
            // its direct parent.
            EXPECT_TRUE(box.rect().contains(QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size())));
            if (channels > 1) {
                ASSERT_NE(box.textScroller(), nullptr);
                // A range above zero means that the text is taller than the view.
                EXPECT_GT(box.textScroller()->verticalScrollBar()->maximum(), 0);
                const auto* text = qobject_cast<const QLabel*>(box.textScroller()->widget());
                ASSERT_NE(text, nullptr);
                // The whole text must be in the label, not a shortened one.
                EXPECT_EQ(text->text(), LongList(channels));
            }
        }
    }
}

} // namespace
