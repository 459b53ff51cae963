/*
 * Looks up a window text by its number and returns it as a QString. Callers pass a Text value to
 * text(), which takes the title from the core's caption and finds the others in a constant table
 * of UTF-8 strings. Markers such as %1 come back as they stand, and the caller fills them with
 * QString::arg, so a changed text must keep the markers its callers fill.
 */
#include "StringTable.h"

#include "MessageBox.h"

#include <utility>

namespace fv::ui {
namespace {

// The program's string table: every text a window shows, in one place.
constexpr std::pair<Text, const char*> kStrings[] = {
    {Text::WindowClass, "RSSREADER"},
    {Text::MainButton, "Main"},
    {Text::ViewButton, "View"},
    {Text::ToolsButton, "Tools"},
    {Text::MenuButton, "Menu"},
    {Text::UpButton, "Up"},
    {Text::DownButton, "Down"},
    {Text::ManageChannelsTitle, "Manage Channels"},
    {Text::DownloadChannels, "Download channels..."},
    {Text::ConnectionLost, "Connection is not possible with current connection settings. "},
    {Text::Hide, "Hide"},
    {Text::RefreshAllTip, "Refresh All"},
    {Text::OkButton, "OK"},
    {Text::ChannelsFailed, "These channels could not be refreshed:"},
    {Text::MoreChannelsFailed, "and %1 more."},
    {Text::CatalogueUnreadable,
     "The channel list cannot be read (%1). feedVolta shows no channels and saves nothing over the list."},
    {Text::SettingsDamaged,
     "The settings file %1 is damaged (%2). feedVolta works on the default settings and saves none of them "
     "until the file is restored or removed."},
    {Text::RegistryDamaged,
     "The registry %1 is damaged (%2). feedVolta uses the default folders and stores nothing in the registry "
     "until the file is restored or removed."},
    {Text::NewItemInOneChannel, "%1 new item in 1 channel"},
    {Text::NewItemsInOneChannel, "%1 new items in 1 channel"},
    {Text::NewItemsInChannels, "%1 new items in %2 channels"},
    {Text::MoreChannelsWithNewItems, " and %1 more"},
    {Text::SearchTitle, "Search: %1"},
    {Text::NoSearchHits, "No items match \"%1\""},
    {Text::SearchRefused, "\"%1\" is not a valid search: %2."},
    {Text::SearchIndexUnusable, "The search index %1 cannot be opened or written."},
    {Text::SearchFieldName, "Search for"},
    {Text::SearchFieldFind, "Find"},
    {Text::SearchFieldClose, "Close"},
};

} // namespace

QString text(Text id) {
    // The caption is the core's, so that every message box carries the same.
    if (id == Text::Title)
        return QStringView(kMessageCaption).toString();
    // A linear search, so the rows may stand in any order; if a number stood twice, the first row
    // would win.
    for (const auto& [number, string] : kStrings) {
        if (number == id)
            return QString::fromUtf8(string);
    }
    // A number without a row gives a null QString, not an error. A new Text value therefore needs
    // its row in kStrings as well, or its label or message stays blank.
    return {};
}

} // namespace fv::ui
