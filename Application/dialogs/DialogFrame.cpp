#include "DialogFrame.h"

#include "HelpWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QShortcut>

namespace fv::ui {
namespace {

const QColor kTitleColour(0, 0, 156);

} // namespace

DialogFrame::DialogFrame(QWidget* owner, const DisplayMetrics& metrics, const QFont& font, const QString& title)
    : QDialog(owner), metrics_(metrics), font_(font), title_(title) {
    setWindowTitle(title);
    setAccessibleName(title);
    setFont(font);
    setAutoFillBackground(false);
    resize(Scale(metrics, 240), Scale(metrics, 320));
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &DialogFrame::showHelp);
}

void DialogFrame::setTitle(const QString& title) {
    title_ = title;
    setWindowTitle(title);
    setAccessibleName(title);
    update();
}

void DialogFrame::showHelp() {
    HelpWindow::open(this, metrics_, font_, helpTopic_);
}

QMessageBox::StandardButton DialogFrame::message(QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QStringLiteral("feedVolta"), text, buttons, this);
    box.setAccessibleName(text);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void DialogFrame::waitFor(const std::function<bool()>& done) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    while (!done())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    QApplication::restoreOverrideCursor();
}

int DialogFrame::besideLabel(int x, const QString& label, int least) const {
    return std::max(least, x + QFontMetrics(font_).horizontalAdvance(label) + S(4));
}

void DialogFrame::drawLabel(QPainter& painter, int x, int y, const QString& label) {
    painter.setFont(font_);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x, y, width() - x, S(20)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont bold = font_;
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(kTitleColour);
    painter.drawText(QRect(QPoint(S(10), S(5)), QPoint(S(240), S(270))), Qt::AlignLeft | Qt::AlignTop, title_);
    painter.setPen(Qt::black);
    painter.drawLine(0, S(21), std::max(640, width()), S(21));
    paintContent(painter);
}

void DialogFrame::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layOut();
}

void DialogFrame::showEvent(QShowEvent* event) {
    // The dialog takes the whole screen, which is the main window here.
    if (QWidget* owner = parentWidget())
        setGeometry(owner->window()->geometry());
    layOut();
    QDialog::showEvent(event);
}

} // namespace fv::ui
