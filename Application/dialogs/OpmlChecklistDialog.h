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
    // skippedByReader: the outlines the reader gave no entry for, counted in the report of OK.
    OpmlChecklistDialog(QWidget* owner, ChannelCatalogue& catalogue, const DisplayMetrics& metrics,
                        const QFont& font, OpmlEntryList entries,
                        const OpmlSkippedOutlines& skippedByReader = {});

    QTreeWidget* tree() const { return tree_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* unselectAllButton() const { return unselectAll_; }
    QPushButton* okButton() const { return ok_; }
    // What OK added and skipped.
    const OpmlImportReport& report() const { return report_; }

    // Reads the file, counting the outlines it offers no channel for (no address, an address too long);
    // shows "Error in file struct." and gives no dialog when the reader refuses it.
    static bool readEntries(QWidget* owner, const std::filesystem::path& path, OpmlEntryList& entries,
                            OpmlSkippedOutlines& skipped);

  protected:
    void layOut() override;

  private:
    void fill();
    void checkAll(bool checked);
    void importChecked();

    ChannelCatalogue& catalogue_;
    OpmlEntryList entries_;
    OpmlSkippedOutlines skippedByReader_;
    OpmlImportReport report_;
    QTreeWidget* tree_;
    QPushButton* selectAll_;
    QPushButton* unselectAll_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace fv::ui
