#pragma once

#include <QString>

namespace fv::ui {

// The texts of the program's windows, by their numbers in the string table.
enum class Text : int {
    Title = 1,                // the window title and the caption of every message
    WindowClass = 3,          // names the window among the programs of one device root
    MainButton = 40055,
    ViewButton = 40006,
    ToolsButton = 40032,
    MenuButton = 40009,
    UpButton = 40122,
    DownButton = 40125,
    ManageChannelsTitle = 40084,
    DownloadChannels = 40184,
    ConnectionLost = 40188,
    Hide = 40216,
    RefreshAllTip = 40035,    // the refresh button's tooltip and accessible name
    OkButton = 40300,         // the button that leaves Manage Channels
    ChannelsFailed = 40302,   // heads the list of channels a refresh could not refresh
    MoreChannelsFailed = 40303,
    CatalogueUnreadable = 40304, // the stored channels exist but cannot be read
    SettingsDamaged = 40320,     // setting.conf is no record the program wrote
    RegistryDamaged = 40321,     // registry.db cannot serve as the registry
    NewItemInOneChannel = 40330, // the desktop notification of a refresh nobody watched
    NewItemsInOneChannel = 40331,
    NewItemsInChannels = 40332,
    MoreChannelsWithNewItems = 40333,
    SearchTitle = 40340,         // the header of search results shown as a channel
    NoSearchHits = 40341,        // the line of search results without an item
    SearchRefused = 40342,       // a query that is no valid search, with the way queries are written
    SearchIndexUnusable = 40343, // search.db cannot be opened or written
    SearchFieldName = 40344,     // the search field's accessible name
    SearchFieldFind = 40345,     // its buttons
    SearchFieldClose = 40346,
};

// The text of the string table numbered id.
QString text(Text id);

} // namespace fv::ui
