#pragma once

#include "ChannelRecords.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// Device paths keep their backslashes here; ToHostPath maps them to the files under the device root.

inline constexpr std::u16string_view kDefaultInstallDir = u"\\Program Files\\Lumvaleworks\\feedVolta";
inline constexpr std::u16string_view kProgramFilesFolder = u"\\Program Files";
// Folder made on a storage card to hold the content, after the card's root folder.
inline constexpr std::u16string_view kCardContentFolder = u"\\Lumvaleworks feedVolta";
// The folder of the channel folders, after the content location.
inline constexpr std::u16string_view kChannelsFolder = u"\\Channels";

// HKEY_LOCAL_MACHINE key of the installation path ("Path") and the content location ("Channels Path").
inline constexpr std::u16string_view kProgramKey = u"Software\\Lumvaleworks\\feedVolta";
inline constexpr std::u16string_view kInstallPathValue = u"Path";
inline constexpr std::u16string_view kContentPathValue = u"Channels Path";

// The installation folder, which holds the small configuration files. Without the key, or with a key
// that has no usable "Path", the default installation folder.
std::u16string GetInstallDir();

// The folder that holds "\Channels": the recorded content location when it is usable, otherwise the
// installation folder, which is then recorded. The folder exists afterwards.
std::u16string GetContentLocation();

// "\Channels" of the content location as a host path (GetContentLocation, so asked of the registry).
std::filesystem::path ChannelsFolderPath();

// Makes the installation folder the content location and records it.
std::u16string ResetContentLocation();

// The storage cards for a choice list after its main-memory entry: each card's name after one space,
// and the number of the entry (from 1) of the card that holds the content now, 0 when none does.
struct StorageCardChoices {
    std::vector<std::u16string> entries;
    int selected = 0;
};
StorageCardChoices ListStorageCards();

// Moves the content to main memory (choice 0) or to the choice-th card of ListStorageCards, and
// records the new location. The channel folders are copied, the copy is checked byte for byte, and only
// then is it recorded and the old folders removed: false, with every channel where it was and the
// location unchanged, when any step fails or the choice is unknown; true when the content is there
// (already).
bool SetContentLocation(int choice);

// Creates the folder path and its parents. Only a path under "\Program Files" or on a storage card
// is accepted.
bool EnsurePath(std::u16string_view path);

// Deletes a channel folder under "\Channels" with everything it holds, following no symbolic link: a
// link found there is removed, not what it points to. False, touching nothing, for a name that is not a
// single folder name; false too when anything could not be removed.
bool DeleteChannelFolder(std::u16string_view folderName);

// The first of "channel1", "channel2", ... that no channel has as its folder name and that names nothing
// under "\Channels" yet: a new channel never takes over a folder found on disk, whoever left it there.
std::u16string NewChannelFolderName(const std::vector<ChannelRecord>& channels);
// The same, under the given channels folder (ChannelsFolderPath()), searched from "channel" + number on;
// number receives the number of the name given. A caller adding many channels keeps the number to go on
// from, as every name below it is taken, and finds the channels folder once.
std::u16string NewChannelFolderName(const std::vector<ChannelRecord>& channels,
                                    const std::filesystem::path& channelsFolder, std::int32_t& number);

// The path up to and including its last backslash; "\" when it has none.
std::u16string FolderOfPath(std::u16string_view path);

} // namespace fv
