/*
 * Leads from a search of the device, or from a path already known, through the check-list of one
 * file to a saved catalogue. RunOpmlImport is the entry: without a path it runs the search dialog,
 * whose openSelected calls RunChecklist, and with a path it calls RunChecklist directly. The
 * result 1 travels back along the same way and is what triggers the saving; any other result
 * leaves the stored catalogue untouched. The catalogue is changed in memory by the check-list and
 * shared by reference through all the steps.
 */
#include "OpmlFileSearchDialog.h"

#include "DeviceRoot.h"
#include "MessageBox.h"
#include "OpmlChecklistDialog.h"
#include "OpmlFiles.h"
#include "ScreenMessageBox.h"
#include "StorageCards.h"
#include "store/CatalogueStorage.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace fv::ui {
namespace {

const QString kLocationLabel = QStringLiteral("Location:");

// The check-list of the file at the device path; 1 when it imported.
int RunChecklist(QWidget* parent, ChannelCatalogue& catalogue, const DisplayMetrics& metrics, const QFont& font,
                 const std::u16string& devicePath) {
    OpmlEntryList entries;
    OpmlSkippedOutlines skipped;
    // readEntries shows its own error, so a refused file ends here without a second message and
    // counts as not imported.
    if (!OpmlChecklistDialog::readEntries(parent, ToHostPath(devicePath), entries, skipped))
        return 0;
    OpmlChecklistDialog checklist(parent, catalogue, metrics, font, std::move(entries), skipped);
    const int result = checklist.exec();
    // The report belongs to the check-list, so it is described while that dialog still exists.
    // Nothing is shown after Cancel.
    if (result == 1)
        ScreenMessageBox::Show(parent, QMessageBox::Information, QStringView(kMessageCaption).toString(),
                               QString::fromStdString(DescribeImport(checklist.report())));
    return result;
}

} // namespace

OpmlFileSearchDialog::OpmlFileSearchDialog(QWidget* owner, ChannelCatalogue& catalogue,
                                           const DisplayMetrics& metrics, const QFont& font)
    : DialogFrame(owner, metrics, font, QStringLiteral("Import Channels From OPML")), catalogue_(catalogue) {
    locations_ = new QComboBox(this);
    locations_->setAccessibleName(QStringLiteral("Location:"));
    locations_->setGeometry(S(55), S(32), S(105), S(20));
    // The first entry stands for the whole device and search() knows it by its index 0, not by its
    // text. The cards follow under their bare names, because search() builds the folder from the
    // shown text.
    locations_->addItem(QStringLiteral("All Directory"));
    for (const std::u16string& card : ListStorageCardNames())
        locations_->addItem(QString::fromStdU16String(card));
    search_ = createButton(QStringLiteral("Search"), 70, 20);
    search_->move(S(165), S(32));
    files_ = new QListWidget(this);
    files_->setAccessibleName(QStringLiteral("OPML files"));
    files_->setGeometry(S(5), S(58), S(230), S(200));
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    ok_ = createButton(QStringLiteral("OK"), 55);
    cancel_ = createButton(QStringLiteral("Cancel"), 55);
    connect(search_, &QPushButton::clicked, this, [this] { search(); });
    connect(files_, &QListWidget::itemActivated, this, [this] { openSelected(); });
    connect(ok_, &QPushButton::clicked, this, [this] { openSelected(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
}

void OpmlFileSearchDialog::layOut() {
    // The list starts after its label, however wide the face draws "Location:".
    const int listX = std::max(S(55), S(5) + QFontMetrics(controlFont()).horizontalAdvance(kLocationLabel) + S(4));
    // The button is placed before the list because the list's width is reckoned from the button's
    // x. With S(n) equal to n, a width of 240 and a short label, the button stands at 165 and the
    // list runs from 55 for 165 - 5 - 55 = 105.
    search_->move(width() - S(75), S(32));
    locations_->setGeometry(listX, S(32), std::max(S(60), search_->x() - S(5) - listX), S(20));
    files_->resize(width() - S(10), height() - S(90));
    const int y = height() - S(25);
    cancel_->move(width() - S(125), y);
    ok_->move(width() - S(65), y);
}

void OpmlFileSearchDialog::paintContent(QPainter& painter) {
    drawLabel(painter, S(5), S(35), kLocationLabel);
}

void OpmlFileSearchDialog::search() {
    files_->clear();
    const std::u16string folder =
        locations_->currentIndex() == 0 ? std::u16string() : u"\\" + locations_->currentText().toStdU16String();
    // The folder is captured by copy, so the search does not depend on the location list while it
    // runs.
    const std::vector<std::u16string> found = whileResponsive([folder] { return FindOpmlFiles(folder); });
    for (const std::u16string& path : found)
        files_->addItem(QString::fromStdU16String(path));
}

void OpmlFileSearchDialog::openSelected() {
    const QListWidgetItem* selected = files_->currentItem();
    // A list can have a current item that is not selected, and has none after a search without
    // hits; both cases count as no choice.
    if (selected == nullptr || !selected->isSelected()) {
        message(QMessageBox::Warning, QStringLiteral("Select file for import."));
        return;
    }
    // Anything but 1 keeps the search open with its hits, so that another file can be chosen
    // without searching again.
    if (RunChecklist(this, catalogue_, metrics(), controlFont(), selected->text().toStdU16String()) == 1)
        done(1);
    else
        update();
}

bool RunOpmlImport(QWidget* parent, ChannelCatalogue& catalogue, const DisplayMetrics& metrics, const QFont& font,
                   const QString& devicePath) {
    int result = 0;
    if (devicePath.isEmpty()) {
        OpmlFileSearchDialog search(parent, catalogue, metrics, font);
        result = search.exec();
    } else {
        result = RunChecklist(parent, catalogue, metrics, font, devicePath.toStdU16String());
    }
    // The result tells that the check-list was confirmed, not that channels were added: with
    // nothing checked it is 1 too, and the catalogue is saved all the same.
    if (result != 1)
        return false;
    // A failed save shows its error and leaves the stored catalogue as it was.
    SaveGroups(catalogue);
    SaveChannels(catalogue);
    return true;
}

} // namespace fv::ui
