#include "DialogFrame.h"

#include "HelpWindow.h"
#include "MessageBox.h"
#include "ResponsiveWait.h"
#include "ScreenMessageBox.h"
#include "ScreenTitle.h"
#include "time/LocaleFormat.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <algorithm>

namespace fv::ui {
namespace {

// The check boxes of a list at a given size: the list lays its texts out beside them, which a style
// sheet's indicator size would not do.
class ListCheckStyle : public QProxyStyle {
  public:
    explicit ListCheckStyle(int size) : size_(size) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return size_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

  private:
    int size_;
};

} // namespace

DialogFrame::DialogFrame(QWidget* owner, const DisplayMetrics& metrics, const QFont& font, const QString& title)
    : QDialog(owner), metrics_(metrics), font_(font), title_(title) {
    setWindowTitle(title);
    setAccessibleName(title);
    setFont(font);
    setAutoFillBackground(false);
    resize(Scale(metrics, 240), Scale(metrics, 320));
    // The style draws check boxes and radio buttons at one size for every screen: on a dense one they grow
    // with the rest, those of lists included, or a stylus could hardly hit them.
    if (metrics.highResolution)
        setStyleSheet(QStringLiteral("QCheckBox::indicator, QRadioButton::indicator { width: %1px; height: %1px; }")
                          .arg(Scale(metrics, 13)));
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
    return ScreenMessageBox::Show(this, icon, QStringView(kMessageCaption).toString(), text, buttons);
}

void DialogFrame::waitFor(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags events) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WaitResponsively(done, events);
    QApplication::restoreOverrideCursor();
}

void DialogFrame::fitText(std::initializer_list<QAbstractButton*> buttons) const {
    QFont font = font_;
    const int minimum = font.pixelSize() * 3 / 4;
    const auto fits = [&font](const QAbstractButton* button) {
        // The room for the text: the button's width less what its indicator and margins take.
        const int room = button->width() - button->sizeHint().width() +
                         QFontMetrics(button->font()).horizontalAdvance(button->text());
        return QFontMetrics(font).horizontalAdvance(button->text()) <= room;
    };
    while (font.pixelSize() > minimum && !std::all_of(buttons.begin(), buttons.end(), fits))
        font.setPixelSize(font.pixelSize() - 1);
    for (QAbstractButton* button : buttons)
        button->setFont(font);
}

void DialogFrame::sizeListChecks(QAbstractItemView* list) const {
    if (!metrics_.highResolution)
        return;
    auto* style = new ListCheckStyle(S(13));
    style->setParent(list);
    list->setStyle(style);
}

QPushButton* DialogFrame::createButton(const QString& text, int width, int height) {
    auto* button = new QPushButton(text, this);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    button->resize(S(width), S(height));
    return button;
}

QTabBar* DialogFrame::createTabs(const QStringList& pages) {
    auto* tabs = new QTabBar(this);
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setAccessibleName(QStringLiteral("Pages"));
    tabs->setUsesScrollButtons(false);
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    // Four pages' tabs side by side on the narrowest screen: flat tabs with little padding.
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: %1px %2px; min-width: 0; border: 1px solid #a0a0a0;"
                                       " border-top: none; background: #e4e4e4; }"
                                       "QTabBar::tab:selected { background: white; }")
                            .arg(S(2))
                            .arg(S(3)));
    for (const QString& page : pages)
        tabs->addTab(page);
    // In a face wider than Tahoma the tabs take a smaller size, down to three quarters, to stay whole.
    QFont font = font_;
    const int minimum = font.pixelSize() * 3 / 4;
    while (font.pixelSize() > minimum && tabs->sizeHint().width() > S(240)) {
        font.setPixelSize(font.pixelSize() - 1);
        tabs->setFont(font);
    }
    return tabs;
}

int DialogFrame::besideLabel(int x, const QString& label, int least) const {
    return std::max(least, x + QFontMetrics(font_).horizontalAdvance(label) + S(4));
}

QString DialogFrame::LastRefreshText(const SystemTime& time) {
    if (time.year == 0 && time.month == 0 && time.day == 0)
        return {};
    return QStringLiteral("Last Refresh: ") + QString::fromStdU16String(FormatShortDate(time)) + QLatin1Char(' ') +
           QString::fromStdU16String(FormatTimeWithoutSeconds(time));
}

void DialogFrame::drawLastRefresh(QPainter& painter, const QRect& box, const SystemTime& time) {
    static const QColor kLastRefreshColour(162, 162, 162);
    painter.setPen(kLastRefreshColour);
    painter.drawText(box, Qt::AlignRight | Qt::AlignTop, LastRefreshText(time));
}

void DialogFrame::drawLabel(QPainter& painter, int x, int y, const QString& label) {
    // A label wider than the dialog (a face wider than Tahoma) gets a smaller size, down to three quarters.
    QFont font = font_;
    const int room = width() - x - S(2);
    const int minimum = font.pixelSize() * 3 / 4;
    while (font.pixelSize() > minimum && QFontMetrics(font).horizontalAdvance(label) > room)
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x, y, width() - x, S(20)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    DrawScreenTitle(painter, metrics_, font_, title_, width());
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
