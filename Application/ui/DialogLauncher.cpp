/*
 * Runs the dialogs for subscribing, importing and exporting, and reports through the outcome
 * whether the catalogue changed. Before a dialog opens, run refuses the commands that add channels
 * if the catalogue failed to load; export is still allowed then. Import has a single path,
 * RunOpmlImport, used both by its own command and by the wizard through a callback. Other
 * commands, and help, end in the same notice.
 */
#include "DialogLauncher.h"

#include "Commands.h"
#include "StringTable.h"
#include "dialogs/NewChannelWizard.h"
#include "dialogs/OpmlExportDialog.h"
#include "dialogs/OpmlFileSearchDialog.h"
#include "MessageBox.h"
#include "store/CatalogueStorage.h"

#include <QMessageBox>

namespace fv::ui {

DialogLauncher::DialogLauncher(QWidget& owner, ChannelCatalogue& catalogue, AppSettings& settings,
                               const DisplayMetrics& metrics, const QFont& font)
    : owner_(owner), catalogue_(catalogue), settings_(settings), metrics_(metrics), font_(font) {}

bool DialogLauncher::available(std::uint16_t command) const {
    // Keep this list in step with the switch in run: a command named only here would end in the
    // notice.
    return command == command::Subscribe || command == command::ImportFeeds || command == command::ExportFeeds;
}

DialogOutcome DialogLauncher::run(std::uint16_t command, std::int32_t parameter) {
    DialogOutcome outcome;
    // Channels added to a catalogue that could not be read would never be stored.
    const std::string failure = CatalogueLoadFailure(catalogue_);
    if (!failure.empty() && (command == command::Subscribe || command == command::ImportFeeds)) {
        ShowMessage(text(Text::CatalogueUnreadable).arg(QString::fromStdString(failure)).toStdU16String(),
                    text(Text::Title).toStdU16String(), MessageIcon::Error);
        return outcome;
    }
    switch (command) {
    case command::Subscribe: {
        // The callback captures this, which is sound because the wizard lives only until the end
        // of this case. It passes on the wizard's own parent widget and file path.
        NewChannelWizard wizard(&owner_, catalogue_, metrics_, font_, parameter,
                                [this](QWidget* parent, const QString& path) {
                                    return RunOpmlImport(parent, catalogue_, metrics_, font_, path);
                                });
        // Only a result of 1 is reported as a change.
        outcome.catalogueChanged = wizard.exec() == 1;
        break;
    }
    case command::ImportFeeds:
        // No file is chosen beforehand here, hence the empty path, unlike in the wizard's
        // callback.
        outcome.catalogueChanged = RunOpmlImport(&owner_, catalogue_, metrics_, font_, QString());
        break;
    case command::ExportFeeds: {
        OpmlExportDialog dialog(&owner_, catalogue_, metrics_, font_);
        dialog.exec();
        break;
    }
    default:
        notAvailable();
        break;
    }
    return outcome;
}

void DialogLauncher::help(const QString&) {
    notAvailable();
}

void DialogLauncher::notAvailable() {
    QMessageBox::information(&owner_, text(Text::Title), text(Text::NotAvailable));
}

} // namespace fv::ui
