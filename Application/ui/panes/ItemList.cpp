/*
 * Shows rows of equal height, so row i starts at i * rowHeight() - scrollOffset_, a sum that
 * painting, hit testing and rowGeometry share. Titles, dates and read state are fetched from the
 * catalogue on each call, each time under structureLock and with the index checked again, since
 * the items may change between two calls. Keys and taps set selection_, scroll it into view,
 * repaint and then announce it. recomputeScroll has to run after the item count or the height
 * changes, because setOffset clamps to the range it leaves behind.
 */
#include "ItemList.h"

#include "ItemListAccessible.h"
#include "feed/FeedDate.h"
#include "store/Catalogue.h"
#include "ui/common/Commands.h"
#include "ui/common/FitTextWithEllipsis.h"
#include "ui/common/SharedFont.h"
#include "ui/common/TapAndHold.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace fv::ui {
namespace {

const QColor kSelectedRow(224, 234, 166);
const QColor kDateText(120, 120, 120);
const QColor kSeparatorColour(175, 175, 175);
const QColor kEmptyText(162, 162, 162);

// A missing title becomes an empty string, for which FitTitleLines gives two empty lines.
QString ToQString(const std::optional<std::u16string>& text) {
    return text ? QString::fromStdU16String(*text) : QString();
}

} // namespace

// Breaks only at spaces. With "Red green blue" and room for "Red green " but not for the whole
// title, fitted ends at 10, the first line is "Red green" and the second starts from "blue".
TitleLines FitTitleLines(const QFontMetrics& metrics, const QString& title, int firstWidth, int secondWidth) {
    TitleLines lines;
    if (title.isEmpty())
        return lines;
    // Word by word: a candidate line runs from the start to just past the next space.
    qsizetype fitted = 0;
    for (;;) {
        const qsizetype space = title.indexOf(u' ', fitted);
        const qsizetype end = space < 0 ? title.size() : space + 1;
        // The candidate is measured with its trailing space, so a word that fits only without that
        // space goes to the next line.
        if (metrics.horizontalAdvance(title.left(end)) > firstWidth)
            break;
        fitted = end;
        // No space is left and the whole title fits: the second line stays empty. This is also the
        // way out for a title that ends in a space.
        if (space < 0) {
            lines.first = title;
            return lines;
        }
    }
    qsizetype restStart = fitted;
    if (fitted == 0) {
        // The first word alone is wider than the row: it is shown cut.
        const qsizetype space = title.indexOf(u' ');
        const QString word = space < 0 ? title : title.left(space);
        lines.first = FitTextWithEllipsis(metrics, word, firstWidth);
        restStart = space < 0 ? title.size() : space;
    } else {
        lines.first = title.left(fitted);
        if (lines.first.endsWith(u' '))
            lines.first.chop(1);
    }
    // Skips the space after a cut first word, and any run of spaces at the break, so that the
    // second line starts flush with the first. If only spaces remain, the second line is empty.
    while (restStart < title.size() && title[restStart] == u' ')
        ++restStart;
    lines.second = FitTextWithEllipsis(metrics, title.mid(restStart), secondWidth);
    return lines;
}

// The row height is worked out once, from the bold face, so that rows keep one height whether read
// or not. If Scale changed nothing and the bold face were 15 pixels high, two lines and the band
// would need 33, which wins over 27. The fonts must stay declared before rowHeight_, as it is
// initialised from them.
ItemList::ItemList(ChannelCatalogue& catalogue, const DisplayMetrics& metrics, QWidget* parent)
    : QAbstractScrollArea(parent), catalogue_(catalogue), metrics_(metrics),
      readFont_(SharedFont(metrics, 13)), unreadFont_(SharedFont(metrics, 13, true)),
      dateFont_(SharedFont(metrics, 12)),
      rowHeight_(std::max(Scale(metrics, 27), 2 * QFontMetrics(unreadFont_).height() + Scale(metrics, 3))) {
    setObjectName(QStringLiteral("rssChannelItemsList"));
    setAccessibleName(QStringLiteral("Items"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Items scroll bar"));
    // Qt no longer clears the viewport before painting, so paintEvent must cover every pixel
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    ItemListAccessible::install();
    // An interface made before this constructor ran (while the base class was built, or by the accessibility
    // bridge) is a plain scroll area's: it goes, and the list's own takes its place.
    QAccessibleInterface* early = QAccessible::queryAccessibleInterface(this);
    if (early != nullptr && early->role() != QAccessible::List)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
    tapAndHold_ = new TapAndHold(*viewport());
    connect(tapAndHold_, &TapAndHold::triggered, this, &ItemList::openMenu);
}

// The count holds only while the lock is held. Callers use it as a bound for their loops, and the
// row methods check the index for themselves.
int ItemList::itemCount() const {
    CatalogueLock lock(catalogue_.structureLock);
    return static_cast<int>(catalogue_.items.size());
}

// Sets range and steps from the current item count and returns to the top; callers that want to
// keep the position must restore it. With 20 rows of 30 pixels in a height of 400, the range is
// 200 and the page step 50.
void ItemList::recomputeScroll() {
    scrollOffset_ = 0;
    const int total = itemCount() * rowHeight();
    const int view = height();
    QScrollBar* bar = verticalScrollBar();
    // With its signals blocked, the bar does not call back into scrollContentsBy while its range
    // and value are half set.
    const QSignalBlocker blocker(bar);
    if (total > view) {
        // Set before the policy, since showing or hiding the bar can resize the viewport and so
        // run resizeEvent from within this call.
        scrollRange_ = total - view;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        scrollRange_ = 0;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    bar->setRange(0, scrollRange_);
    bar->setSingleStep(Scale(metrics_, 6));
    // The page arrows move a quarter of the scroll range, not of the view.
    bar->setPageStep(std::max(1, scrollRange_ / 4));
    bar->setValue(0);
}

// The way to scroll from code: it moves the bar to match, with signals blocked so that
// scrollContentsBy is not entered as well.
void ItemList::setOffset(int offset) {
    offset = std::clamp(offset, 0, scrollRange_);
    if (offset == scrollOffset_)
        return;
    scrollOffset_ = offset;
    const QSignalBlocker blocker(verticalScrollBar());
    verticalScrollBar()->setValue(offset);
    viewport()->update();
}

// The way to scroll from the bar: its value has already changed and is copied into scrollOffset_.
// The base class's deltas are not needed, as the viewport is repainted whole.
void ItemList::scrollContentsBy(int, int) {
    scrollOffset_ = std::clamp(verticalScrollBar()->value(), 0, scrollRange_);
    viewport()->update();
}

void ItemList::refresh(bool resetSelection, bool recompute) {
    if (resetSelection) {
        selection_ = 0;
        recompute = true;
    }
    if (recompute)
        recomputeScroll();
    viewport()->update();
}

// Neither scrolls nor repaints; a caller that wants the new row seen follows with select and
// keepIndex.
int ItemList::selectPrevious() {
    if (selection_ <= 0)
        return -1;
    return --selection_;
}

// On an empty list the bound is -1, so the selection stays. From -1, with items present, it goes
// to row 0.
int ItemList::selectNext() {
    if (selection_ >= itemCount() - 1)
        return -1;
    return ++selection_;
}

void ItemList::select(int index, bool scrollIntoView, bool keepIndex) {
    if (!keepIndex) {
        selection_ = index;
        // The range must be up to date before revealSelection, whose offset is clamped to it. This
        // also returns to the top, so without scrollIntoView the list stays there.
        refresh(false, true);
    }
    if (scrollIntoView || keepIndex)
        revealSelection();
    viewport()->update();
    if (!keepIndex)
        announce();
}

// A row above the view is aligned with the top edge, one below it with the bottom edge. With rows
// of 30 in a view of 200 at offset 0, row 10 spans 300 to 330 and the offset becomes 130.
void ItemList::revealSelection() {
    if (selection_ < 0)
        return;
    const int top = selection_ * rowHeight();
    if (top < scrollOffset_)
        setOffset(top);
    else if (top + rowHeight() > scrollOffset_ + viewport()->height())
        setOffset(top + rowHeight() - viewport()->height());
}

void ItemList::setSelectionQuietly(int index) {
    selection_ = index;
    viewport()->update();
}

void ItemList::setEmptyText(const QString& text) {
    emptyText_ = text;
    viewport()->update();
}

QString ItemList::emptyLine() const {
    return emptyText_.isEmpty() ? QStringLiteral("No feeds in selected channel") : emptyText_;
}

// The owner is told even when the selection is -1; the accessibility event is sent only for a real
// row.
void ItemList::announce() {
    if (QAccessible::isActive() && selection_ >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(selection_);
        QAccessible::updateAccessibility(&event);
    }
    emit selectionChanged(selection_);
}

// With rows of 30, a band of 3 and offset 0, y from 0 to 27 is row 0, 28 and 29 are no row, and 30
// starts row 1.
int ItemList::hitTest(QPoint point) const {
    const int row = rowHeight();
    const int count = itemCount();
    const int band = Scale(metrics_, 3);
    if (point.x() < 0 || point.x() > viewport()->width())
        return -1;
    for (int i = 0; i < count; ++i) {
        const int top = i * row - scrollOffset_;
        if (top > viewport()->height())
            break;
        // The band at the bottom of each row belongs to no row.
        if (point.y() >= top && point.y() <= top + row - band)
            return i;
    }
    return -1;
}

TitleLines ItemList::rowTitle(int index) const {
    QString title;
    bool unread = false;
    {
        // The lock covers only the copying of title and read flag; it is released before rowDate,
        // which takes it again.
        CatalogueLock lock(catalogue_.structureLock);
        if (index < 0 || index >= static_cast<int>(catalogue_.items.size()))
            return {};
        title = ToQString(catalogue_.items[index].title);
        unread = catalogue_.items[index].readFlag == 0;
    }
    const int width = viewport()->width();
    const QString date = rowDate(index);
    // Only the second line gives up room to the date. If Scale changed nothing, a viewport of 240
    // with a date 50 wide would leave 236 for the first line and 179 for the second.
    const int dateWidth = date.isEmpty() ? 0 : QFontMetrics(dateFont_).horizontalAdvance(date);
    return FitTitleLines(QFontMetrics(unread ? unreadFont_ : readFont_), title, width - Scale(metrics_, 4),
                         width - Scale(metrics_, 11) - dateWidth);
}

RowGeometry ItemList::rowGeometry(int index) const {
    RowGeometry geometry;
    const int top = index * rowHeight() - scrollOffset_;
    const int band = Scale(metrics_, 3);
    geometry.row = QRect(0, top, viewport()->width(), rowHeight() - band);
    const QFontMetrics title(rowUnread(index) ? unreadFont_ : readFont_);
    const QFontMetrics date(dateFont_);
    // The two lines one under the other, as a block in the middle of the row above its band; the date
    // shares the second line's baseline.
    const int firstTop = top + std::max(0, rowHeight() - band - 2 * title.height()) / 2;
    const int secondTop = firstTop + title.height();
    const TitleLines lines = rowTitle(index);
    const int indent = Scale(metrics_, 4);
    geometry.firstLine = QRect(indent, firstTop, title.horizontalAdvance(lines.first), title.height());
    if (!lines.second.isEmpty())
        geometry.secondLine = QRect(indent, secondTop, title.horizontalAdvance(lines.second), title.height());
    const QString text = rowDate(index);
    if (!text.isEmpty()) {
        const int dateWidth = date.horizontalAdvance(text);
        const int right = viewport()->width() - Scale(metrics_, 2);
        geometry.date = QRect(right - dateWidth, secondTop + title.ascent() - date.ascent(), dateWidth, date.height());
    }
    return geometry;
}

// Empty for an index out of range, an item without a date, or a date FormatItemDate returns false
// for. Callers take empty to mean that no room is kept for a date.
QString ItemList::rowDate(int index) const {
    CatalogueLock lock(catalogue_.structureLock);
    if (index < 0 || index >= static_cast<int>(catalogue_.items.size()))
        return {};
    FeedItem& item = catalogue_.items[index];
    std::u16string display;
    if (!item.date || !FormatItemDate(*item.date, item.parsedDate, display))
        return {};
    return QString::fromStdU16String(display);
}

QString ItemList::rowFullTitle(int index) const {
    CatalogueLock lock(catalogue_.structureLock);
    if (index < 0 || index >= static_cast<int>(catalogue_.items.size()))
        return {};
    return ToQString(catalogue_.items[index].title);
}

bool ItemList::rowUnread(int index) const {
    CatalogueLock lock(catalogue_.structureLock);
    return index >= 0 && index < static_cast<int>(catalogue_.items.size()) &&
           catalogue_.items[index].readFlag == 0;
}

void ItemList::paintEvent(QPaintEvent*) {

    const int width = viewport()->width();
    const int height = viewport()->height();
    if (width <= 0 || height <= 0)
        return;
    QPainter painter(viewport());
    painter.fillRect(0, 0, width, height, Qt::white);
    const int row = rowHeight();
    const int s1 = Scale(metrics_, 1);
    const int count = itemCount();
    if (count == 0) {
        // The message appears only when the catalogue has channels; without any, the list stays
        // plain white.
        bool anyChannel = false;
        {
            CatalogueLock lock(catalogue_.structureLock);
            anyChannel = ChannelCount(catalogue_) > 0;
        }
        if (anyChannel) {
            painter.setFont(readFont_);
            painter.setPen(kEmptyText);
            painter.drawText(QRect(0, 0, width, height), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                             emptyLine());
        }
        return;
    }
    // Rows above the view are skipped without a look; the first one painted may reach into it.
    for (int i = std::max(0, scrollOffset_ / row - 1); i < count; ++i) {
        const int top = i * row - scrollOffset_;
        const int nextTop = top + row;
        // The loop starts one row early: at offset 100 with rows of 30 it starts at row 2, which
        // ends at -10 and is skipped here, and row 3 is the first one drawn.
        if (nextTop < 1)
            continue;
        if (i == selection_)
            painter.fillRect(QRect(QPoint(0, top - s1), QPoint(width, top + row - Scale(metrics_, 3))),
                             kSelectedRow);
        const RowGeometry geometry = rowGeometry(i);
        const QString date = rowDate(i);
        if (!date.isEmpty()) {
            painter.setFont(dateFont_);
            painter.setPen(kDateText);
            painter.drawText(geometry.date, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, date);
        }
        const TitleLines lines = rowTitle(i);
        painter.setFont(rowUnread(i) ? unreadFont_ : readFont_);
        painter.setPen(Qt::black);
        painter.drawText(geometry.firstLine, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, lines.first);
        if (!lines.second.isEmpty())
            painter.drawText(geometry.secondLine, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, lines.second);
        // A row that runs past the bottom is the last one drawn, and its separator is left out.
        if (nextTop > height)
            break;
        painter.setPen(QPen(kSeparatorColour, s1));
        painter.drawLine(0, nextTop - Scale(metrics_, 2), width, nextTop - Scale(metrics_, 2));
    }
}

void ItemList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Saved first because recomputeScroll sets the offset to 0. Restoring it through setOffset
    // clamps it to the new range: an offset of 200 becomes 150 if the range shrinks to 150.
    const int offset = scrollOffset_;
    recomputeScroll();
    setOffset(offset);
}

void ItemList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        if (selection_ <= 0) {
            QApplication::beep();
            return;
        }
        --selection_;
        revealSelection();
        viewport()->update();
        // Announced last, so that receivers find the selection and the scroll offset already
        // settled.
        announce();
        return;
    case Qt::Key_Down:
        if (selection_ + 1 >= itemCount()) {
            QApplication::beep();
            return;
        }
        ++selection_;
        revealSelection();
        viewport()->update();
        announce();
        return;
    case Qt::Key_Left:
        emit command(command::NavigateLeft);
        return;
    case Qt::Key_Right:
        emit command(command::NavigateRight);
        return;
    // The press is swallowed here; the command goes out on release, in keyReleaseEvent.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ItemList::keyReleaseEvent(QKeyEvent* event) {
    // A held key sends repeated releases marked as auto-repeat; skipping them gives one command
    // per key stroke.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        emit command(command::NavigateReturn);
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

void ItemList::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // A press on a band or below the last row gives -1, which clears the selection and is
    // announced like any other change.
    const int index = hitTest(event->position().toPoint());
    if (index != selection_) {
        tappedSelectedRow_ = false;
        selection_ = index;
        // A row tapped where it shows only in part comes wholly into view.
        revealSelection();
        viewport()->update();
        announce();
    } else {
        tappedSelectedRow_ = true;
    }
}

void ItemList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The press recorded whether the row was already selected. The flag is cleared before the
    // signal, so a receiver that runs events does not meet the old value.
    const bool wasSelected = tappedSelectedRow_;
    tappedSelectedRow_ = false;
    emit tapped(selection_, wasSelected);
}

void ItemList::focusInEvent(QFocusEvent* event) {

    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

// The menu acts on the selected row; the point, in viewport coordinates, only places it.
void ItemList::openMenu(QPoint point) {
    if (selection_ < 0)
        return;
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Item menu"));
    QAction* mark = menu.addAction(QStringLiteral("Mark as Read/Unread"));
    QAction* send = menu.addAction(QStringLiteral("Send Link via Email"));
    // Kept before exec, which runs its own event loop in which the selection may change. Closing
    // the menu without a choice returns null, which matches neither action, so nothing is emitted.
    const int index = selection_;
    QAction* chosen = menu.exec(viewport()->mapToGlobal(point));
    if (chosen == mark)
        emit menuChosen(command::ItemMarkReadUnread, index);
    else if (chosen == send)
        emit menuChosen(command::ItemSendLink, index);
}

} // namespace fv::ui
