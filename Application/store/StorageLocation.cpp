#include "StorageLocation.h"

#include "DeviceRoot.h"
#include "SearchIndex.h"
#include "StorageCards.h"
#include "WaitCursor.h"
#include "WholeFileWrite.h"
#include "registry/Registry.h"
#include "text/CodePages.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace fv {
namespace {

namespace fs = std::filesystem;

// The paths are read into a 510-byte buffer: a longer value does not fit and counts as missing.
constexpr std::size_t kPathValueCapacity = 255;
// "Channels Path" is written as 255 bytes, path and zeros, which keeps 126 characters and the terminator.
constexpr std::size_t kWrittenContentPathCapacity = 127;

bool ReadPathValue(std::u16string_view name, std::u16string& path) {
    std::u16string value;
    if (!GetString(RegistryRoot::LocalMachine, kProgramKey, name, value) || value.empty() ||
        value.size() >= kPathValueCapacity)
        return false;
    path = value;
    return true;
}

bool WriteContentPath(std::u16string_view path) {
    return SetString(RegistryRoot::LocalMachine, kProgramKey, kContentPathValue,
              CapText(path, kWrittenContentPathCapacity));
}

// Creates one folder; an existing folder is accepted.
bool CreateFolder(std::u16string_view devicePath) {
    const fs::path host = ToHostPath(devicePath);
    std::error_code error;
    fs::create_directory(host, error);
    return fs::is_directory(host, error);
}

bool StartsWithFolder(std::u16string_view path, std::u16string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == u'\\');
}

// Copies one file: its bytes reach the disk under the new name before the copy counts.
bool CopyFileDurably(const fs::path& source, const fs::path& destination) {
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return false;
    if (!ReplaceFileContents(destination, bytes))
        return false;
    std::error_code error;
    const auto modified = fs::last_write_time(source, error);
    if (!error)
        fs::last_write_time(destination, modified, error);
    return true;
}

// Walks the folders and files of source, each with its counterpart of the same name below other:
// enterFolder(counterpart) before a folder's walk, visitFile(file, counterpart) for each file; false at
// the first failure or refusal. Anything else (links, sockets) is no file of the program's and is passed
// over.
template <typename EnterFolder, typename VisitFile>
bool WalkTreeBeside(const fs::path& source, const fs::path& other, const EnterFolder& enterFolder,
                    const VisitFile& visitFile) {
    std::error_code error;
    for (fs::directory_iterator it(source, error), end; it != end; it.increment(error)) {
        if (error)
            return false;
        const fs::file_status status = it->symlink_status(error);
        const fs::path counterpart = other / it->path().filename();
        if (error ||
            (fs::is_directory(status) &&
             !(enterFolder(counterpart) && WalkTreeBeside(it->path(), counterpart, enterFolder, visitFile))) ||
            (fs::is_regular_file(status) && !visitFile(it->path(), counterpart)))
            return false;
    }
    return !error;
}

bool MakeFolder(const fs::path& folder) {
    std::error_code error;
    return fs::create_directory(folder, error);
}

// Copies the folders and files of source into destination, which must not exist yet; false at the first
// failure.
bool CopyTree(const fs::path& source, const fs::path& destination) {
    return MakeFolder(destination) && WalkTreeBeside(source, destination, MakeFolder, CopyFileDurably);
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

// Whether copy holds every folder and file of source with the same bytes.
bool CopiedWhole(const fs::path& source, const fs::path& copy) {
    return WalkTreeBeside(source, copy, [](const fs::path&) { return true; }, SameBytes);
}

// One folder inside the other: a copy would copy itself.
bool Nested(const fs::path& a, const fs::path& b) {
    const std::string first = a.lexically_normal().string() + "/";
    const std::string second = b.lexically_normal().string() + "/";
    return first.starts_with(second) || second.starts_with(first);
}

// Moves the channel folders from source to destination: copied beside destination, checked byte for
// byte, put in place and recorded as the content location, and only then removed from source. After a
// failure at any step the channels are where they were, whole, and source is still the location.
bool MoveChannels(const fs::path& source, const fs::path& destination, std::u16string_view newLocation) {
    if (Nested(source, destination))
        return false;
    std::error_code error;
    const fs::path copy = destination.string() + ".moving";
    const fs::path aside = destination.string() + ".old";
    fs::remove_all(copy, error); // left by a move that was interrupted
    error.clear();
    const bool sourceExists = fs::exists(source, error);
    const bool copied = !error && (sourceExists ? CopyTree(source, copy) && CopiedWhole(source, copy)
                                                : fs::create_directory(copy, error));
    if (!copied) {
        fs::remove_all(copy, error);
        return false;
    }
    // A "Channels" folder already at the destination is older than the one moved: it goes aside, and
    // back should the move fail.
    fs::remove_all(aside, error);
    const bool hadOld = fs::exists(destination, error);
    if (hadOld) {
        fs::rename(destination, aside, error);
        if (error) {
            fs::remove_all(copy, error);
            return false;
        }
    }
    fs::rename(copy, destination, error);
    if (error || !WriteContentPath(newLocation)) {
        std::error_code ignored;
        fs::remove_all(error ? copy : destination, ignored);
        if (hadOld)
            fs::rename(aside, destination, ignored);
        return false;
    }
    fs::remove_all(source, error);
    fs::remove_all(aside, error);
    return true;
}

// The first component of a path: "\Storage Card" of "\Storage Card\Lumvaleworks feedVolta".
std::u16string_view FirstComponent(std::u16string_view path) {
    const std::size_t end = path.find(u'\\', 1);
    return end == std::u16string_view::npos ? path : path.substr(0, end);
}

// Removes the entry name of the open folder and, when it is a folder, everything in it, without
// following a symbolic link anywhere: a link is removed, never what it points to. False when anything
// stayed.
bool RemoveEntryAt(int folder, const std::string& name) {
    if (unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR)
        return false;
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    DIR* listing = fdopendir(inner);
    if (listing == nullptr) {
        close(inner);
        return false;
    }
    // The names are read first: removing entries while reading the folder may pass over some.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            names.emplace_back(entryName);
    }
    bool whole = true;
    for (const std::string& entryName : names)
        whole = RemoveEntryAt(dirfd(listing), entryName) && whole;
    closedir(listing);
    return unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && whole;
}

// A folder name from the records must stay a single name under "\Channels".
bool IsSingleFolderName(std::u16string_view name) {
    return !name.empty() && name != u"." && name.find(u"..") == std::u16string_view::npos &&
           name.find_first_of(std::u16string_view(u"\\/\0", 3)) == std::u16string_view::npos;
}

} // namespace

std::u16string GetInstallDir() {
    bool created = false;
    if (!OpenOrCreateKey(RegistryRoot::LocalMachine, kProgramKey, created))
        return std::u16string(kDefaultInstallDir);
    if (created) {
        DeleteKey(RegistryRoot::LocalMachine, kProgramKey);
        return std::u16string(kDefaultInstallDir);
    }
    // The installation writes "Path"; a key that lacks it still means the default installation.
    std::u16string path;
    return ReadPathValue(kInstallPathValue, path) ? path : std::u16string(kDefaultInstallDir);
}

std::u16string ResetContentLocation() {
    const std::u16string location = GetInstallDir();
    EnsurePath(location);
    WriteContentPath(location);
    return location;
}

std::u16string GetContentLocation() {
    bool created = false;
    if (!OpenOrCreateKey(RegistryRoot::LocalMachine, kProgramKey, created) || created)
        return ResetContentLocation();
    std::u16string location;
    if (!ReadPathValue(kContentPathValue, location) || !EnsurePath(location))
        return ResetContentLocation();
    return location;
}

StorageCardChoices ListStorageCards() {
    const std::u16string location = GetContentLocation();
    const std::u16string_view current = FirstComponent(location);
    StorageCardChoices choices;
    for (const std::u16string& name : ListStorageCardNames()) {
        choices.entries.push_back(u" " + name);
        if (u"\\" + name == current)
            choices.selected = static_cast<int>(choices.entries.size());
    }
    return choices;
}

bool SetContentLocation(int choice) {
    ScopedWaitCursor waitCursor(true);
    std::u16string location;
    if (choice == 0) {
        location = kDefaultInstallDir;
    } else {
        const StorageCardChoices cards = ListStorageCards();
        if (choice < 0 || choice > static_cast<int>(cards.entries.size()))
            return false;
        const std::u16string cardRoot = u"\\" + cards.entries[static_cast<std::size_t>(choice - 1)].substr(1);
        const std::u16string installDir = GetInstallDir();
        // A program installed on the card keeps its content in its own folder there.
        location = StartsWithFolder(installDir, cardRoot) ? installDir
                                                          : cardRoot + std::u16string(kCardContentFolder);
    }
    const std::u16string current = GetContentLocation();
    if (location == current)
        return true;
    const fs::path source = ToHostPath(current + std::u16string(kChannelsFolder));
    const fs::path destination = ToHostPath(location + std::u16string(kChannelsFolder));
    // The files are copied byte for byte: the search index stays valid for the channels it was in step with.
    const auto indexedStamps = StampChannelFolders(source);
    if (!EnsurePath(location) || !MoveChannels(source, destination, location))
        return false;
    CarryIndexedStamps(indexedStamps, destination);
    std::error_code ignored;
    fs::remove(ToHostPath(current), ignored); // stays while other files remain in it
    return true;
}

bool EnsurePath(std::u16string_view path) {
    const std::size_t first = path.find(u'\\', 1);
    if (first == std::u16string_view::npos)
        return false;
    const std::u16string_view top = path.substr(0, first);
    if (top == kProgramFilesFolder) {
        std::error_code error;
        fs::create_directories(ToHostPath(top), error);
    } else if (!IsStorageCardFolder(top)) {
        return false;
    }
    for (std::size_t next = path.find(u'\\', first + 1); next != std::u16string_view::npos;
         next = path.find(u'\\', next + 1)) {
        if (!CreateFolder(path.substr(0, next)))
            return false;
    }
    return CreateFolder(path);
}

bool DeleteChannelFolder(std::u16string_view folderName) {
    if (!IsSingleFolderName(folderName))
        return false;
    // The channels folder may lie on a card, which is a link: it is followed. Nothing below it is.
    const int channels = open(ChannelsFolderPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (channels < 0)
        return errno == ENOENT;
    const bool removed = RemoveEntryAt(channels, utf8Encode(folderName));
    close(channels);
    ForgetIndexedChannel(folderName);
    return removed;
}

fs::path ChannelsFolderPath() {
    return ToHostPath(GetContentLocation() + std::u16string(kChannelsFolder));
}

std::u16string NewChannelFolderName(const std::vector<ChannelRecord>& channels) {
    std::int32_t number = 1;
    return NewChannelFolderName(channels, ChannelsFolderPath(), number);
}

std::u16string NewChannelFolderName(const std::vector<ChannelRecord>& channels, const fs::path& channelsFolder,
                                    std::int32_t& number) {
    for (number = std::max(number, std::int32_t{1});; ++number) {
        const std::u16string name = u"channel" + utf8Decode(std::to_string(number));
        const bool used = std::any_of(channels.begin(), channels.end(), [&](const ChannelRecord& channel) {
            return channel.folderName == name;
        });
        if (used)
            continue;
        // Anything of that name, or a name that cannot be checked, is left alone.
        std::error_code error;
        const fs::file_status status = fs::symlink_status(channelsFolder / utf8Encode(name), error);
        if (status.type() == fs::file_type::not_found)
            return name;
    }
}

std::u16string FolderOfPath(std::u16string_view path) {
    const std::size_t last = path.rfind(u'\\');
    return last == std::u16string_view::npos ? std::u16string(u"\\")
                                             : std::u16string(path.substr(0, last + 1));
}

} // namespace fv
