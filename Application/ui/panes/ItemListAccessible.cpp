/*
 * Presents the item list to assistive technology as one list object with a child object for a row.
 * The factory given to Qt by install() makes the list object when Qt asks about an ItemList;
 * child() then makes row objects on demand and keeps their Qt ids in rows_, where position k
 * stands for row k. Row objects store just their number and read the list at each question, so
 * scrolling, reloading and selecting need no update here. install() has to run before an ItemList
 * is first queried, because Qt keeps the interface it made first.
 */
#include "ItemListAccessible.h"

#include "ItemList.h"

#include <QPointer>

namespace fv::ui {
namespace {

// One row of the list: no object of its own, it reads the list each time it is asked.
class ItemRowAccessible : public QAccessibleInterface {
  public:
    ItemRowAccessible(ItemList* list, int row) : list_(list), row_(row) {}

    // Row objects outlive a shrinking list, so the number is checked against the present count;
    // the QPointer turns null once the list is destroyed and is tested first.
    bool isValid() const override { return list_ != nullptr && row_ < list_->itemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_->window()->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name:
            return list_->rowFullTitle(row_);
        case QAccessible::Description:
            return list_->rowUnread(row_) ? QStringLiteral("unread") : QStringLiteral("read");
        case QAccessible::Value:
            return list_->rowDate(row_);
        default:
            return {};
        }
    }

    QRect rect() const override {
        // Row 3 at height 27 and scroll offset 40 starts at 3 * 27 - 40 = 41 in the viewport,
        // which is then mapped to the screen coordinates accessibility clients expect.
        const QRect row(0, row_ * list_->rowHeight() - list_->scrollOffset(), list_->viewport()->width(),
                        list_->rowHeight());
        return QRect(list_->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        const bool selected = list_->selection() == row_;
        state.selected = selected;
        state.focused = selected && list_->hasFocus();
        const int top = row_ * list_->rowHeight() - list_->scrollOffset();
        // Offscreen means wholly out of view: with height 27, a top of -27 counts, while -26
        // leaves one pixel showing.
        state.offscreen = top + list_->rowHeight() <= 0 || top >= list_->viewport()->height();
        state.invisible = !list_->isVisible();
        return state;
    }

  private:
    QPointer<ItemList> list_;
    int row_;
};

QAccessibleInterface* MakeItemListAccessible(const QString& className, QObject* object) {
    // The static_cast rests on this class name match. Null tells Qt to go on looking elsewhere.
    if (className == QLatin1String("fv::ui::ItemList") && object != nullptr && object->isWidgetType())
        return new ItemListAccessible(static_cast<ItemList*>(object));
    return nullptr;
}

} // namespace

ItemListAccessible::ItemListAccessible(ItemList* list) : QAccessibleWidget(list, QAccessible::List) {}

ItemListAccessible::~ItemListAccessible() {
    // Qt's cache owns the registered rows, so they are deleted through it by id.
    for (QAccessible::Id id : rows_)
        QAccessible::deleteAccessibleInterface(id);
}

void ItemListAccessible::install() {
    // The static initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(MakeItemListAccessible);
        return true;
    }();
    (void)installed;
}

ItemList* ItemListAccessible::list() const {
    return static_cast<ItemList*>(widget());
}

int ItemListAccessible::childCount() const {
    return list()->itemCount();
}

QAccessibleInterface* ItemListAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // Fills the gap up to index in order, which keeps position and row number equal: with two rows
    // made, asking for 5 makes 2, 3, 4 and 5.
    while (static_cast<int>(rows_.size()) <= index) {
        const int row = static_cast<int>(rows_.size());
        rows_.push_back(QAccessible::registerAccessibleInterface(new ItemRowAccessible(list(), row)));
    }
    return QAccessible::accessibleInterface(rows_[static_cast<std::size_t>(index)]);
}

int ItemListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // A row object left from a longer list is still found here, but answers -1 once its number is
    // past the count.
    for (std::size_t k = 0; k < rows_.size(); ++k)
        if (QAccessible::accessibleInterface(rows_[k]) == child)
            return static_cast<int>(k) < childCount() ? static_cast<int>(k) : -1;
    return -1;
}

QAccessibleInterface* ItemListAccessible::childAt(int x, int y) const {
    const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const int row = list()->hitTest(point);
    return row < 0 ? nullptr : child(row);
}

} // namespace fv::ui
