#pragma once

#include <QAccessibleWidget>
#include <vector>

namespace fv::ui {

class ItemList;

// What screen readers and GUI automation see of the item list: a list whose rows are its items, each
// named by its title and described as "unread" or "read", selected when it is the list's selection.
class ItemListAccessible : public QAccessibleWidget {
  public:
    explicit ItemListAccessible(ItemList* list);
    ~ItemListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Makes the list's accessible interface this one.
    static void install();

  private:
    ItemList* list() const;

    mutable std::vector<QAccessible::Id> rows_;
};

} // namespace fv::ui
