#pragma once

#include <string_view>

namespace fv {

// "Notify about new items": whether a refresh that nobody watched (an automatic or hidden one, or one
// while the window is minimised) tells the desktop how many new items it brought. It lives beside the
// program's other values in the registry, the 32-bit value "Notify New Items" under the program's key,
// because setting.conf is a record of fixed layout that the Today item reads as well. A missing value,
// or a registry that cannot be read, means on.
inline constexpr std::u16string_view kNotifyNewItemsValue = u"Notify New Items";

bool NotifiesAboutNewItems();
// False when the registry cannot be written.
bool SetNotifiesAboutNewItems(bool on);

} // namespace fv
