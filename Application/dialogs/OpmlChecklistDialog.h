#pragma once

#include "DialogFrame.h"
#include "OpmlImport.h"
#include "feed/OpmlReader.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

// "Import Channels From OPML", the check-list: the groups and channels of one OPML file as a tree of
// check boxes; OK adds the checked channels (into their group when the group is checked too) and ends
// with 1, also with nothing checked; Cancel ends with 0.
class OpmlChecklistDialog : public DialogFrame {
    Q_OBJECT
  public:
    OpmlChecklistDialog(QWidget* owner, ChannelCatalogue& catalogue, const DisplayMetrics& metrics,
                        const QFont& font, OpmlEntryList entries);

    QTreeWidget* tree() const { return tree_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* unselectAllButton() const { return unselectAll_; }
    QPushButton* okButton() const { return ok_; }
    // What OK added and skipped.
    const OpmlImportReport& report() const { return report_; }

    // Reads the file; shows "Error in file struct." and gives no dialog when the reader refuses it.
    static bool readEntries(QWidget* owner, const std::filesystem::path& path, OpmlEntryList& entries);

  protected:
    void layOut() override;

  private:
    void fill();
    void checkAll(bool checked);
    void importChecked();

    ChannelCatalogue& catalogue_;
    OpmlEntryList entries_;
    OpmlImportReport report_;
    QTreeWidget* tree_;
    QPushButton* selectAll_;
    QPushButton* unselectAll_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace fv::ui
