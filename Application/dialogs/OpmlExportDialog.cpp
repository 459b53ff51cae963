/*
 * Asks for a file name and a location, joins them into a device path and has the catalogue written
 * there as a channel list. OK runs exportFile, which checks the name and hands the path to write;
 * write asks before it replaces a file and reports its own failure. After a refused name, a
 * declined replacement or a failed write the dialog stays open with the user's entries, so another
 * name can be tried. The catalogue is held by const reference and has to outlive the dialog.
 */
#include "OpmlExportDialog.h"

#include "DeviceRoot.h"
#include "EditFieldMenu.h"
#include "OpmlFiles.h"
#include "OpmlWriter.h"
#include "StorageCards.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <filesystem>
#include <system_error>

namespace fv::ui {
namespace {

const QString kMainMemory = QStringLiteral(" Main Memory");

} // namespace

OpmlExportDialog::OpmlExportDialog(QWidget* owner, const ChannelCatalogue& catalogue, const DisplayMetrics& metrics,
                                   const QFont& font)
    : DialogFrame(owner, metrics, font, QStringLiteral("Export to OPML file")), catalogue_(catalogue) {
    name_ = new QLineEdit(this);
    name_->setAccessibleName(QStringLiteral("File Name:"));
    name_->setMaxLength(kExportNameLength);
    name_->setGeometry(S(70), S(32), S(160), S(20));
    EditFieldMenu::attach(name_);
    locations_ = new QComboBox(this);
    locations_->setAccessibleName(QStringLiteral("Location:"));
    locations_->setGeometry(S(70), S(57), S(160), S(20));
    // Main memory carries no item data, so exportFile reads an empty card name for it, which
    // ExportPath turns into the documents folder. The cards carry their bare name as data, because
    // the space in front of the shown text must not get into the path: card "Card" and name "news"
    // give "\Card\news.opml".
    locations_->addItem(kMainMemory);
    for (const std::u16string& card : ListStorageCardNames())
        locations_->addItem(QLatin1Char(' ') + QString::fromStdU16String(card), QString::fromStdU16String(card));
    locations_->setCurrentIndex(0);
    ok_ = createButton(QStringLiteral("OK"), 55);
    cancel_ = createButton(QStringLiteral("Cancel"), 55);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { exportFile(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
    name_->setFocus();
}

void OpmlExportDialog::layOut() {
    name_->resize(width() - S(80), S(20));
    locations_->resize(width() - S(80), S(20));
    const int y = height() - S(25);
    cancel_->move(width() - S(125), y);
    ok_->move(width() - S(65), y);
}

void OpmlExportDialog::paintContent(QPainter& painter) {
    drawLabel(painter, S(5), S(35), QStringLiteral("File Name:"));
    drawLabel(painter, S(5), S(60), QStringLiteral("Location:"));
}

bool OpmlExportDialog::exportFile() {
    const std::u16string name = name_->text().toStdU16String();
    if (!IsValidExportName(name)) {
        message(QMessageBox::Warning, QStringLiteral("Enter correct file name."));
        return false;
    }
    const std::u16string card = locations_->currentData().toString().toStdU16String();
    // No message here: write has already reported the failure, or the user has declined the
    // replacement.
    if (!write(ExportPath(card, name)))
        return false;
    message(QMessageBox::Information, QStringLiteral("Channels exported successfully."));
    done(0);
    return true;
}

bool OpmlExportDialog::write(const std::u16string& devicePath) {
    const std::filesystem::path path = ToHostPath(devicePath);
    std::error_code error;
    // The error code overload answers false instead of throwing when the path cannot be examined;
    // the write below then decides.
    if (std::filesystem::exists(path, error)) {
        if (message(QMessageBox::Warning, QStringLiteral("File exist. Do you want to replace existing file?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    // A missing parent folder is made first. The error is not looked at, since the result of the
    // write is what gets reported.
    std::filesystem::create_directories(path.parent_path(), error);
    // The list is written beside the target and renamed over it: a failed write leaves no partial file
    // and the old file whole.
    if (!WriteOpmlFile(catalogue_, path)) {
        message(QMessageBox::Critical,
                QStringLiteral("The channels could not be exported to %1.").arg(QString::fromStdU16String(devicePath)));
        return false;
    }
    return true;
}

} // namespace fv::ui
