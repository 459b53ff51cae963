/*
 * Opens the dialogs that belong to commands and reports what they changed. run picks the dialog,
 * waits for it to close and returns two flags, which the caller uses to update the window. The
 * dialogs work on the shared catalogue and settings, so changes are already made when run returns;
 * a channel's properties are the exception, edited on a copy and written back by editChannel.
 */
#include "DialogLauncher.h"

#include "MessageBox.h"
#include "dialogs/AboutBox.h"
#include "dialogs/ChannelPropertiesDialog.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/NewChannelWizard.h"
#include "dialogs/OpmlExportDialog.h"
#include "dialogs/OpmlFileSearchDialog.h"
#include "dialogs/OptionsDialog.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueStorage.h"
#include "ui/common/Commands.h"
#include "ui/common/StringTable.h"

namespace fv::ui {

DialogLauncher::DialogLauncher(QWidget& owner, ChannelCatalogue& catalogue, AppSettings& settings,
                               const DisplayMetrics& metrics, const QFont& font)
    : owner_(owner), catalogue_(catalogue), settings_(settings), metrics_(metrics), font_(font) {}

DialogOutcome DialogLauncher::run(std::uint16_t command, std::int32_t parameter) {
    DialogOutcome outcome;
    // Channels added to a catalogue that could not be read would never be stored.
    const std::string failure = CatalogueLoadFailure(catalogue_);
    // Only the commands that add or edit channels are refused; options, export and the about box
    // still open. The outcome returned has neither flag set by a dialog.
    if (!failure.empty() &&
        (command == command::Subscribe || command == command::ImportFeeds || command == command::Properties)) {
        ShowMessage(text(Text::CatalogueUnreadable).arg(QString::fromStdString(failure)).toStdU16String(),
                    text(Text::Title).toStdU16String(), MessageIcon::Error);
        return outcome;
    }
    switch (command) {
    case command::Subscribe: {
        // The wizard gets the import as a function and passes its own parent widget, so that the
        // import's windows can lie over the wizard and not over the main window.
        NewChannelWizard wizard(&owner_, catalogue_, metrics_, font_, parameter,
                                [this](QWidget* parent, const QString& path) {
                                    return RunOpmlImport(parent, catalogue_, metrics_, font_, path);
                                });
        // exec() gives 1 when a dialog is accepted and 0 when it is dismissed.
        outcome.catalogueChanged = wizard.exec() == 1;
        break;
    }
    case command::ImportFeeds:
        outcome.catalogueChanged = RunOpmlImport(&owner_, catalogue_, metrics_, font_, QString());
        break;
    case command::ExportFeeds: {
        OpmlExportDialog dialog(&owner_, catalogue_, metrics_, font_);
        dialog.exec();
        break;
    }
    case command::Properties:
        outcome.catalogueChanged = editChannel(parameter);
        break;
    case command::Options: {
        // Both Today parameters open the same page; they differ only for the dispatcher, which
        // ends the program after OptionsTodayPage. Any other value opens page 0.
        OptionsDialog options(&owner_, settings_,
                              parameter == command::OptionsTodayPage || parameter == command::OptionsTodayPageInOpenWindow
                                  ? OptionsDialog::kTodayPage
                                  : 0, metrics_, font_);
        // True means that the dialog was accepted, not that some value differs.
        outcome.settingsChanged = options.exec() == 1;
        break;
    }
    case command::About: {
        AboutBox about(&owner_, owner_.windowIcon(), metrics_, font_);
        about.exec();
        break;
    }
    default:
        break;
    }
    return outcome;
}

// Edits a copy of the channel, so the structure lock is not held while the user types. True is
// returned only if a real change was also stored; a bad index, a cancelled dialog, unchanged
// fields or a failed save give false.
bool DialogLauncher::editChannel(std::int32_t index) {
    ChannelRecord before;
    {
        CatalogueLock lock(catalogue_.structureLock);
        if (index < 0 || index >= ChannelCount(catalogue_))
            return false;
        // The copy serves twice: to tell whether anything was edited, and to undo the edit if
        // saving fails.
        before = catalogue_.channels[static_cast<std::size_t>(index)];
    }
    ChannelPropertiesDialog dialog(&owner_, before, settings_.autoUpdate != 0, metrics_, font_);
    if (dialog.exec() != 1 || dialog.channel() == before)
        return false;
    // A merge that ended meanwhile may have changed the read state: only the edited fields are taken.
    const auto position = static_cast<std::size_t>(index);
    {
        CatalogueLock lock(catalogue_.structureLock);
        ChannelPropertiesDialog::TakeEditedFields(dialog.channel(), catalogue_.channels[position]);
    }
    if (SaveChannels(catalogue_))
        return true;
    // The store has said why; memory goes back to what the store still holds.
    CatalogueLock lock(catalogue_.structureLock);
    // Again only the edited fields are put back, so a read state that changed in the meantime
    // survives the undo.
    ChannelPropertiesDialog::TakeEditedFields(before, catalogue_.channels[position]);
    return false;
}

void DialogLauncher::help(const QString& topic) {
    HelpWindow::open(&owner_, metrics_, font_, topic);
}

} // namespace fv::ui
