#pragma once

#include "store/DisplayMetrics.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>

class QFontMetrics;
class QMenu;

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

class TapAndHold;

// The two lines a row's title takes: the first line broken after the last whole word that fits, the
// rest on the second line, cut with "..." before the date. A first word wider than the row is itself cut
// with "..." and the rest of the title goes on the second line.
struct TitleLines {
    QString first;
    QString second;
};
TitleLines FitTitleLines(const QFontMetrics& metrics, const QString& title, int firstWidth, int secondWidth);

// Where a row's texts are drawn, in the list's viewport: the two title lines (as wide as their texts)
// and the date at the right of the second line.
struct RowGeometry {
    QRect row; // the row above its separator band
    QRect firstLine;
    QRect secondLine;
    QRect date;
};

// The items of the current channel, one row each: the title on up to two lines, bold while unread, and the
// date in grey at the right of the second line. A row is Scale(27) pixels high, or as high as two lines of
// the title's face and the separator band need where the face draws taller. It draws straight from the
// catalogue's item array and keeps no copy of the items.
//
// It tells its owner of every change of the selection (selectionChanged, the item goes to the preview),
// of a release after a tap (tapped, with whether the row was already selected), of Enter, Left and Right
// (the commands NavigateReturn, NavigateLeft, NavigateRight), and of the choices of its tap-and-hold menu
// (ItemMarkReadUnread, ItemSendLink).
class ItemList : public QAbstractScrollArea {
    Q_OBJECT
  public:
    ItemList(ChannelCatalogue& catalogue, const DisplayMetrics& metrics, QWidget* parent = nullptr);

    int selection() const { return selection_; }
    int scrollOffset() const { return scrollOffset_; }
    int scrollRange() const { return scrollRange_; }
    int rowHeight() const { return rowHeight_; }
    int itemCount() const;

    // Repaints; reset makes the first row the selection, recompute sets the scroll range from the item
    // count and returns to the top.
    void refresh(bool resetSelection, bool recompute);
    // Moves the selection without telling anyone; -1 when it cannot move.
    int selectPrevious();
    int selectNext();
    // Selects the row (unless keepIndex), scrolls it wholly into view, and (unless keepIndex) tells the
    // owner.
    void select(int index, bool scrollIntoView, bool keepIndex);
    // Makes the row the selection without telling anyone (the same item after a reload).
    void setSelectionQuietly(int index);
    // The line shown when there is no item; an empty text stands for "No feeds in selected channel".
    void setEmptyText(const QString& text);
    QString emptyLine() const;

    // The row under a point of the viewport, or -1.
    int hitTest(QPoint point) const;
    // The texts a row shows, as painted.
    TitleLines rowTitle(int index) const;
    RowGeometry rowGeometry(int index) const;
    QString rowDate(int index) const;
    QString rowFullTitle(int index) const;
    bool rowUnread(int index) const;

  signals:
    void selectionChanged(int index);
    void tapped(int index, bool wasSelected);
    void command(int id);
    void menuChosen(int id, int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void recomputeScroll();
    void setOffset(int offset);
    // Scrolls the selected row wholly into view, up or down as little as needed.
    void revealSelection();
    void openMenu(QPoint point);
    void announce();

    ChannelCatalogue& catalogue_;
    DisplayMetrics metrics_;
    QFont readFont_;
    QFont unreadFont_;
    QFont dateFont_;
    int rowHeight_;
    QString emptyText_;
    int selection_ = 0;
    int scrollOffset_ = 0;
    int scrollRange_ = 0;
    bool tappedSelectedRow_ = false;
    TapAndHold* tapAndHold_;
};

} // namespace fv::ui
