#pragma once

#include "DialogFrame.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

// "Import Channels From OPML", the file search: the ".opml" files of the whole device or of one storage
// card; OK (or activating a file) opens the check-list of the chosen file. Ends with 1 once a check-list
// has imported, with 0 on Cancel.
class OpmlFileSearchDialog : public DialogFrame {
    Q_OBJECT
  public:
    OpmlFileSearchDialog(QWidget* owner, ChannelCatalogue& catalogue, const DisplayMetrics& metrics,
                         const QFont& font);

    QComboBox* locationList() const { return locations_; }
    QPushButton* searchButton() const { return search_; }
    QListWidget* fileList() const { return files_; }
    QPushButton* okButton() const { return ok_; }

    void search();
    // OK: the check-list of the selected file.
    void openSelected();

  protected:
    void layOut() override;
    void paintContent(QPainter& painter) override;

  private:
    ChannelCatalogue& catalogue_;
    QComboBox* locations_;
    QPushButton* search_;
    QListWidget* files_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Runs the import: the file search without a path, the check-list of the file at the device path
// otherwise. After an import the groups and the channels are saved; true when it imported.
bool RunOpmlImport(QWidget* parent, ChannelCatalogue& catalogue, const DisplayMetrics& metrics, const QFont& font,
                   const QString& devicePath);

} // namespace fv::ui
