/*
 * Holds the two soft-key bars as constant tables and tells which commands carry a mark. Each table
 * is built at the first call of its function and handed out by reference, so callers share one
 * copy. Subscribe, SortByName and SortCustom stand in both tables, so a command alone does not
 * tell which bar it came from.
 */
#include "MenuTable.h"

#include "ui/common/Commands.h"

namespace fv::ui {
namespace {

using namespace command;

const MenuEntry kMenuSeparator{};

} // namespace

const std::vector<SoftKey>& NormalBar() {
    // The order of the entries matters: with separators counted, "Sort Channels" is entry 6 of the
    // View popup (two preview entries at 0 and 1, a separator, the modes at 3 and 4, a separator),
    // and kSortChannelsPosition repeats that number.
    static const std::vector<SoftKey> bar = {
        {MainMenu, Text::MainButton, {{Subscribe, "Subscribe..."}, kMenuSeparator, {About, "About"}, kMenuSeparator, {Exit, "Exit"}}},
        {ViewMenu,
         Text::ViewButton,
         {{HidePreview, "Hide Preview"},
          {0,
           "Show Preview On",
           {{PreviewTop, "Top"}, {PreviewBottom, "Bottom"}, {PreviewLeft, "Left"}, {PreviewRight, "Right"}}},
          kMenuSeparator,
          {Mode1, "Mode 1"},
          {Mode2, "Mode 2"},
          kMenuSeparator,
          {0, "Sort Channels", {{SortByName, "By Name"}, {SortCustom, "Custom"}}},
          {0,
           "Text Size",
           {{TextLargest, "Largest"},
            {TextLarger, "Larger"},
            {TextMedium, "Medium"},
            {TextSmaller, "Smaller"},
            {TextSmallest, "Smallest"}}}}},
        {ToolsMenu,
         Text::ToolsButton,
         {{Find, "Find..."},
          kMenuSeparator,
          {Options, "Options"},
          kMenuSeparator,
          {ManageChannels, "Manage Channels..."},
          kMenuSeparator,
          {ImportFeeds, "Import Feeds"},
          {ExportFeeds, "Export Feeds"},
          kMenuSeparator,
          {MarkAllRead, "Mark All as Read"},
          {MarkAllUnread, "Mark All as Unread"},
          kMenuSeparator,
          {RefreshAll, "Refresh All"}}},
    };
    return bar;
}

const std::vector<SoftKey>& ManageChannelsBar() {
    // The empty second key has command 0 and so is a separator; its label is just the default.
    // MoveUp and MoveDown have no entries, which makes them plain commands.
    static const std::vector<SoftKey> bar = {
        {ManageMenu,
         Text::MenuButton,
         {{0, "New...", {{Subscribe, "Subscribe..."}, {NewGroup, "Group"}}},
          {Edit, "Edit"},
          {Delete, "Delete"},
          kMenuSeparator,
          {0, "Sorting", {{SortByName, "By Name"}, {SortCustom, "Custom"}}}}},
        {},
        {MoveUp, Text::UpButton, {}},
        {MoveDown, Text::DownButton, {}},
    };
    return bar;
}

bool CarriesMark(std::uint16_t command) {
    switch (command) {
    case HidePreview:
    case PreviewTop:
    case PreviewBottom:
    case PreviewLeft:
    case PreviewRight:
    case Mode1:
    case Mode2:
    case SortByName:
    case SortCustom:
    case TextLargest:
    case TextLarger:
    case TextMedium:
    case TextSmaller:
    case TextSmallest:
        return true;
    // Submenu heads and separators, with command 0, end here too.
    default:
        return false;
    }
}

} // namespace fv::ui
