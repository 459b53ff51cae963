#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fv {

// A storage card is a folder directly under the device root that holds a marker file named
// kStorageCardMarker; the folder may be a symbolic link to a mounted removable disk that holds the
// marker.
inline constexpr std::string_view kStorageCardMarker = ".storage-card";

// True when the device path ("\Storage Card") names a storage card folder at the device root.
bool IsStorageCardFolder(std::u16string_view devicePath);

// Names of the storage cards at the device root ("Storage Card"), sorted.
std::vector<std::u16string> ListStorageCardNames();

// Makes the root folder of this name a storage card, creating the folder when missing. False when the
// name is not a single folder name or the folder or marker cannot be created.
bool MarkStorageCard(std::u16string_view name);

} // namespace fv
