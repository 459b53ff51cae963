#pragma once

#include "DialogFrame.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

// "Export to OPML file": writes every group and channel of the catalogue into a file of the name the
// user types, with ".opml", in "\My Documents" or on a storage card.
class OpmlExportDialog : public DialogFrame {
    Q_OBJECT
  public:
    OpmlExportDialog(QWidget* owner, const ChannelCatalogue& catalogue, const DisplayMetrics& metrics,
                     const QFont& font);

    QLineEdit* nameField() const { return name_; }
    QComboBox* locationList() const { return locations_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // OK: true when the file was written (the dialog then closes).
    bool exportFile();

  protected:
    void layOut() override;
    void paintContent(QPainter& painter) override;

  private:
    // Writes the list to the device path, asking before it replaces a file; true when it was written.
    bool write(const std::u16string& devicePath);

    const ChannelCatalogue& catalogue_;
    QLineEdit* name_;
    QComboBox* locations_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace fv::ui
