/*
 * Lets the user pick channels from an OPML file and imports the checked ones. readEntries loads
 * the file; the constructor takes the entries over and fill builds a two-level tree in which each
 * channel item carries its index into entries_. importChecked goes back through those indexes, so
 * entries_ must keep its order while the dialog lives. OK stores the outcome in report_ before it
 * closes with 1.
 */
#include "OpmlChecklistDialog.h"

#include "MessageBox.h"
#include "ScreenMessageBox.h"
#include "WaitCursor.h"

#include <QApplication>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace fv::ui {
namespace {

// A channel entry keeps the number of its entry in the file; a group entry has none.
constexpr int kEntryRole = Qt::UserRole;

// Goes by whether the role holds a value at all, not by the value, so the channel with number 0 is
// not taken for a group.
bool IsGroupEntry(const QTreeWidgetItem* item) {
    return !item->data(0, kEntryRole).isValid();
}

} // namespace

bool OpmlChecklistDialog::readEntries(QWidget* owner, const std::filesystem::path& path,
                                      OpmlEntryList& entries, OpmlSkippedOutlines& skipped) {
    // The inner block ends the wait cursor before the error box opens; otherwise the box would
    // come up under a busy cursor.
    bool read = false;
    {
        ScopedWaitCursor waitCursor(true);
        read = ReadOpmlFile(entries, path, &skipped);
    }
    if (!read)
        ScreenMessageBox::Show(owner, QMessageBox::Critical, QStringView(kMessageCaption).toString(),
                               QStringLiteral("Error in file struct."));
    return read;
}

OpmlChecklistDialog::OpmlChecklistDialog(QWidget* owner, ChannelCatalogue& catalogue,
                                         const DisplayMetrics& metrics, const QFont& font,
                                         OpmlEntryList entries, const OpmlSkippedOutlines& skippedByReader)
    : DialogFrame(owner, metrics, font, QStringLiteral("Import Channels From OPML")), catalogue_(catalogue),
      entries_(std::move(entries)), skippedByReader_(skippedByReader) {
    tree_ = new QTreeWidget(this);
    tree_->setAccessibleName(QStringLiteral("Channels of the file"));
    tree_->setHeaderHidden(true);
    sizeListChecks(tree_);
    tree_->setIconSize(QSize(S(16), S(17)));
    tree_->setGeometry(S(5), S(25), S(160), S(225));
    // Groups stay open: their channels are always in view.
    tree_->setItemsExpandable(false);
    tree_->setRootIsDecorated(false);
    selectAll_ = createButton(QStringLiteral("Select All"), 72, 20);
    unselectAll_ = createButton(QStringLiteral("Unselect All"), 72, 20);
    ok_ = createButton(QStringLiteral("OK"), 72, 20);
    cancel_ = createButton(QStringLiteral("Cancel"), 72, 20);
    connect(selectAll_, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(unselectAll_, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        importChecked();
        done(1);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
    // A group's check gives all of its channels the same state.
    connect(tree_, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem* item, int) {
        // Setting a child's check raises this signal again for the child; returning here ends the
        // chain. The effect goes one way: unchecking a single channel leaves its group checked.
        if (!IsGroupEntry(item))
            return;
        for (int k = 0; k < item->childCount(); ++k)
            item->child(k)->setCheckState(0, item->checkState(0));
    });
    fill();
}

void OpmlChecklistDialog::fill() {
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon channelIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const auto entryItem = [&channelIcon](const OpmlEntry& entry, std::size_t index) {
        auto* item = new QTreeWidgetItem({QString::fromStdU16String(entry.title)});
        item->setIcon(0, channelIcon);
        // Set before the item joins the tree. An item without this number is treated as a group
        // everywhere else.
        item->setData(0, kEntryRole, static_cast<qulonglong>(index));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        return item;
    };
    // Marks entries already put under a group, so that a later entry of the same name does not
    // open a second one. For A in "News", B in none and C in "News", the pass at k = 0 places 0
    // and 2, k = 1 is skipped for its empty name, and k = 2 is skipped as placed.
    std::vector<bool> placed(entries_.size(), false);
    // One group per distinct name, in order of first appearance, holding every channel of that name.
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (placed[k] || entries_[k].groupName.empty())
            continue;
        auto* group = new QTreeWidgetItem(tree_, {QString::fromStdU16String(entries_[k].groupName)});
        group->setIcon(0, groupIcon);
        group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        group->setCheckState(0, Qt::Unchecked);
        for (std::size_t j = k; j < entries_.size(); ++j) {
            if (!placed[j] && entries_[j].groupName == entries_[k].groupName) {
                group->addChild(entryItem(entries_[j], j));
                placed[j] = true;
            }
        }
    }
    // Channels without a group follow after all groups, so the tree's order can differ from the
    // file's: 0, 2, 1 in the example above.
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (entries_[k].groupName.empty())
            tree_->addTopLevelItem(entryItem(entries_[k], k));
    }
    // Comes after the items are in, since it opens only those present.
    tree_->expandAll();
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
}

void OpmlChecklistDialog::checkAll(bool checked) {
    for (int k = 0; k < tree_->topLevelItemCount(); ++k)
        tree_->topLevelItem(k)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    // Children of a group follow it; channels at the top level are set above.
}

void OpmlChecklistDialog::importChecked() {
    // The checked channels in the order of the file, so that a list the program exported comes back in
    // the order it was written; a channel joins its group only when the group is checked too.
    std::vector<std::pair<std::size_t, OpmlEntry>> chosen;
    // Works on a copy, so entries_ stays whole. A checked channel under an unchecked group loses
    // its group name and is imported without a group.
    const auto take = [this, &chosen](const QTreeWidgetItem* item, bool intoGroup) {
        if (item->checkState(0) != Qt::Checked)
            return;
        const auto index = static_cast<std::size_t>(item->data(0, kEntryRole).toULongLong());
        OpmlEntry entry = entries_[index];
        entry.title = item->text(0).toStdU16String();
        if (!intoGroup)
            entry.groupName.clear();
        chosen.emplace_back(index, std::move(entry));
    };
    for (int k = 0; k < tree_->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* top = tree_->topLevelItem(k);
        if (!IsGroupEntry(top)) {
            take(top, false);
            continue;
        }
        for (int j = 0; j < top->childCount(); ++j)
            take(top->child(j), top->checkState(0) == Qt::Checked);
    }
    // Restores the file's order from the tree's: chosen numbers 0, 2, 1 become 0, 1, 2. Each entry
    // has one item, so no two numbers are equal.
    std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    OpmlEntryList entries;
    for (auto& [index, entry] : chosen)
        entries.push_back(std::move(entry));
    // Also runs when nothing is checked, with an empty list; the entries skipped while reading are
    // passed along for the report.
    report_ = ImportOpmlEntries(catalogue_, entries, skippedByReader_);
}

// Works inward from the window's edges, in unscaled units: the tree starts at 25 and is 80 shorter
// than the window, so it ends 5 above the first button row. The buttons are 72 wide, which leaves
// 8 between the columns and 5 at the right.
void OpmlChecklistDialog::layOut() {
    tree_->resize(width() - S(10), height() - S(80));
    selectAll_->move(width() - S(157), height() - S(50));
    unselectAll_->move(width() - S(77), height() - S(50));
    cancel_->move(width() - S(157), height() - S(25));
    ok_->move(width() - S(77), height() - S(25));
}

} // namespace fv::ui
