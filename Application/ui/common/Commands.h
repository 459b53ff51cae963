#pragma once

#include "net/RefreshReceiver.h"

#include <cstdint>

namespace fv::ui {

// The table of what a user can do in the main window, and of the notifications its parts send it: every
// menu item, soft key, navigation key and internal request is one of these numbers.
namespace command {

// Soft keys of the normal bar and of the bar of Manage Channels.
inline constexpr std::uint16_t MainMenu = 40053;
inline constexpr std::uint16_t ViewMenu = 40004;
inline constexpr std::uint16_t ToolsMenu = 40030;
inline constexpr std::uint16_t ManageMenu = 40007;
inline constexpr std::uint16_t RefreshButton = 107;

// "Main".
inline constexpr std::uint16_t Subscribe = 40056;
inline constexpr std::uint16_t About = 40060;
inline constexpr std::uint16_t Exit = 40061;
// "View".
inline constexpr std::uint16_t HidePreview = 40029;
inline constexpr std::uint16_t PreviewTop = 40062;
inline constexpr std::uint16_t PreviewBottom = 40063;
inline constexpr std::uint16_t PreviewLeft = 40064;
inline constexpr std::uint16_t PreviewRight = 40065;
inline constexpr std::uint16_t Mode1 = 40066; // selects layout mode 2
inline constexpr std::uint16_t Mode2 = 40067; // selects layout mode 1
inline constexpr std::uint16_t SortByName = 40069;
inline constexpr std::uint16_t SortCustom = 40070;
inline constexpr std::uint16_t TextLargest = 40048; // down to TextSmallest, size 4 to 0
inline constexpr std::uint16_t TextLarger = 40049;
inline constexpr std::uint16_t TextMedium = 40050;
inline constexpr std::uint16_t TextSmaller = 40051;
inline constexpr std::uint16_t TextSmallest = 40052;
// "Tools".
inline constexpr std::uint16_t Options = 40040; // parameter 3: on its Today page
inline constexpr std::uint16_t ManageChannels = 40108;
inline constexpr std::uint16_t ImportFeeds = 40057;
inline constexpr std::uint16_t ExportFeeds = 40058;
inline constexpr std::uint16_t MarkAllRead = 40094;
inline constexpr std::uint16_t MarkAllUnread = 40095;
inline constexpr std::uint16_t RefreshAll = 40035; // parameter 101: an automatic refresh
inline constexpr std::uint16_t Find = 40130;       // the search field, over every channel's items
// "Menu" of Manage Channels, and its soft keys.
inline constexpr std::uint16_t NewGroup = 40113;
inline constexpr std::uint16_t Edit = 40014;
inline constexpr std::uint16_t Delete = 40087;
inline constexpr std::uint16_t MoveUp = 40120;
inline constexpr std::uint16_t MoveDown = 40123;
inline constexpr std::uint16_t LeaveManageChannels = 1; // the OK button

// The tree's tap-and-hold menu; the main window hands it the first three from Manage Channels.
inline constexpr std::uint16_t TreeAddGroup = 40011;
inline constexpr std::uint16_t TreeEdit = 40014;
inline constexpr std::uint16_t TreeDelete = 40012;
inline constexpr std::uint16_t TreeAddChannel = 40010;
inline constexpr std::uint16_t TreeMarkReadUnread = 40092;
inline constexpr std::uint16_t TreeRefresh = 40018;
// The item list's tap-and-hold menu (parameter: the item's index).
inline constexpr std::uint16_t ItemMarkReadUnread = 40098;
inline constexpr std::uint16_t ItemSendLink = 40100;
// The tree's "Properties" of a channel (parameter: the channel's index).
inline constexpr std::uint16_t Properties = 40016;

// Internal requests and notifications.
inline constexpr std::uint16_t NavigateLeft = 102;
inline constexpr std::uint16_t NavigateRight = 103;
inline constexpr std::uint16_t NavigateUp = 104;
inline constexpr std::uint16_t NavigateDown = 105;
inline constexpr std::uint16_t NavigateReturn = 106;
inline constexpr std::uint16_t FocusItemList = 108;
inline constexpr std::uint16_t UpdateMoveButtons = 109;
inline constexpr std::uint16_t StartLaunchTimer = 110; // parameter: the timer, 210, 211 or 212
inline constexpr std::uint16_t ReloadCurrentChannel = kShownChannelNewItemsCommand; // 111
inline constexpr std::uint16_t IsRefreshing = 112;
inline constexpr std::uint16_t MergeChannelInBackground = kChannelNewItemsCommand; // 113
inline constexpr std::uint16_t ShowChannel = 1001; // parameter: channel index or -1
inline constexpr std::uint16_t ShowCurrentItem = 1002;
inline constexpr std::uint16_t OpenReader = 1005; // parameter: item index
inline constexpr std::uint16_t RefreshChannel = 1006; // parameter: channel index
inline constexpr std::uint16_t RefreshGroup = 1007;   // parameter: group position
inline constexpr std::uint16_t OpenReaderIfPreviewHidden = 1009;
inline constexpr std::uint16_t RefreshFinished = kRefreshFinishedCommand; // 1010
inline constexpr std::uint16_t ChannelRefreshed = kChannelReadStateCommand; // 1013
inline constexpr std::uint16_t LeaveSearch = 1014; // closes the search field, else leaves search results

// The parameter of RefreshAll that makes the run an automatic one.
inline constexpr std::int32_t AutomaticRefresh = 101;
inline constexpr std::int32_t PlainRefresh = 102;
// The parameters of Options that open it on its Today page: asked for by the Today item, the program ends
// with the dialog; in a window the user already had open, the window stays.
inline constexpr std::int32_t OptionsTodayPage = 3;
inline constexpr std::int32_t OptionsTodayPageInOpenWindow = 4;

} // namespace command

// The one-shot timers that turn a launch word into work.
namespace launchtimer {
inline constexpr int RefreshTimer = 210;
inline constexpr int Connect = 211;
inline constexpr int BasicRefresh = 212;
} // namespace launchtimer

} // namespace fv::ui
