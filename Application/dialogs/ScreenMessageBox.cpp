#include "ScreenMessageBox.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace fv::ui {
namespace {

// QMessageBox's own name for the label of its text.
constexpr const char* kTextLabelName = "qt_msgbox_label";

} // namespace

ScreenMessageBox::ScreenMessageBox(Icon icon, const QString& title, const QString& text,
                                   StandardButtons buttons, QWidget* owner)
    : QMessageBox(icon, title, text, buttons, owner) {
    setAccessibleName(text);
}

QMessageBox::StandardButton ScreenMessageBox::Show(QWidget* owner, Icon icon, const QString& title,
                                                   const QString& text, StandardButtons buttons) {
    ScreenMessageBox box(icon, title, text, buttons, owner);
    return static_cast<StandardButton>(box.exec());
}

QRect ScreenMessageBox::screenArea() const {
    if (const QWidget* owner = parentWidget()) {
        const QWidget* window = owner->window();
        return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    }
    return screen()->availableGeometry();
}

bool ScreenMessageBox::event(QEvent* event) {
    // QMessageBox sizes itself for the desktop screen whenever its layout or font changes.
    const bool handled = QMessageBox::event(event);
    if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange) && isVisible())
        fitScreen();
    return handled;
}

void ScreenMessageBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    fitScreen();
}

void ScreenMessageBox::scrollText() {
    auto* label = findChild<QLabel*>(QString::fromLatin1(kTextLabelName));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    const int index = label != nullptr && grid != nullptr ? grid->indexOf(label) : -1;
    if (index < 0)
        return;
    // A wrapped copy of the text takes the label's place in the box's grid, inside a scroll area. The
    // label itself stays hidden: QMessageBox keeps unwrapping it whenever it measures itself.
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    label->hide();
    auto* text = new QLabel(label->text());
    text->setTextFormat(label->textFormat());
    text->setTextInteractionFlags(label->textInteractionFlags());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroller_ = new QScrollArea(this);
    scroller_->setAccessibleName(QStringLiteral("Message"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setWidget(text);
    grid->addWidget(scroller_, row, column, rows, columns);
}

void ScreenMessageBox::fitScreen() {
    if (fitting_)
        return;
    fitting_ = true;
    const QRect area = screenArea();
    // The frame the window system adds around the box counts against the screen too.
    const QSize frame = frameGeometry().size() - geometry().size();
    const int roomWidth = area.width() - frame.width();
    const int roomHeight = area.height() - frame.height();
    if (scroller_ == nullptr && (width() > roomWidth || height() > roomHeight))
        scrollText();
    int boxWidth = std::min(width(), roomWidth);
    int boxHeight = height();
    if (scroller_ != nullptr) {
        // A text too long for the screen has the screen's width, and as much height as it needs, up to the
        // screen's height.
        boxWidth = roomWidth;
        setFixedSize(boxWidth, boxHeight);
        layout()->activate();
        const int textWidth =
            std::max(1, scroller_->viewport()->width() - scroller_->verticalScrollBar()->sizeHint().width());
        const int chrome = height() - scroller_->height();
        boxHeight = chrome + scroller_->widget()->heightForWidth(textWidth) + 2;
    }
    boxHeight = std::min(boxHeight, roomHeight);
    setFixedSize(boxWidth, boxHeight);
    // Centred on the screen, never beyond its edges.
    const QSize outer = QSize(boxWidth, boxHeight) + frame;
    QPoint corner = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    move(corner);
    fitting_ = false;
}

} // namespace fv::ui
