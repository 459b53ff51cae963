#pragma once

#include "store/DisplayMetrics.h"

#include <QFont>
#include <QString>
#include <cstdint>

class QWidget;

namespace fv {
struct AppSettings;
struct ChannelCatalogue;
}

namespace fv::ui {

// What a dialog run from the main window changed, so that the window can follow.
struct DialogOutcome {
    bool catalogueChanged = false; // channels or groups were added or changed: the tree follows
    bool settingsChanged = false;
};

// The one place where the main window opens its dialogs: the new channel wizard, the options, the
// OPML import and export, the channel properties, the About box and the help.
class DialogLauncher {
  public:
    DialogLauncher(QWidget& owner, ChannelCatalogue& catalogue, AppSettings& settings,
                   const DisplayMetrics& metrics, const QFont& font);

    // Runs the dialog of Subscribe (parameter: the identifier of the group the new channel joins, 0 for
    // none), About, Options (parameter 3: its Today page), Import Feeds, Export Feeds or a channel's
    // Properties (parameter: the channel's index), modal to the main window.
    DialogOutcome run(std::uint16_t command, std::int32_t parameter);
    // Opens the help at the topic (empty: its contents).
    void help(const QString& topic);

  private:
    // The properties of the channel at index; true when its changed record was saved. A failed save
    // leaves the record as it was.
    bool editChannel(std::int32_t index);

    QWidget& owner_;
    ChannelCatalogue& catalogue_;
    AppSettings& settings_;
    DisplayMetrics metrics_;
    QFont font_;
};

} // namespace fv::ui
