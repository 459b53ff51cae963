#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fv {

// Pictures of items are stored in the channel folder as "<channel number>_<sequence>.jpg" and referenced
// in the stored description as "-?-" followed by that name. A reference is valid only in exactly that
// shape ("-?-", digits, "_", digits, ".jpg"), and only when its channel number is the number of the folder
// it is resolved in: a feed can never name a file elsewhere to be read or deleted.
inline constexpr std::u16string_view kLocalImagePrefix = u"-?-";

bool IsValidImageReference(std::u16string_view reference);

// The file a reference stands for in channelFolder (a folder named "channel" + number); false when the
// reference is not valid for that folder.
bool localImagePath(std::u16string_view reference, const std::filesystem::path& channelFolder,
                    std::filesystem::path& path);

// The bytes of the stored picture that reference names in channelFolder. Only a regular file is read,
// never a link, a device or a pipe, and only when it holds at most maxBytes; false otherwise.
bool ReadLocalImage(std::u16string_view reference, const std::filesystem::path& channelFolder,
                    std::int64_t maxBytes, std::string& bytes);

// Deletes the local pictures of channelFolder that text refers to.
void deleteItemImages(std::u16string_view text, const std::filesystem::path& channelFolder);

// The first "<number>_<k>.jpg" not yet present in channelFolder; false when the folder name does not end
// in a number.
bool makeLocalImageName(const std::filesystem::path& channelFolder, std::u16string& name);

// makeLocalImageName for one channel folder over a series of pictures, while nothing else adds or removes
// pictures there (a refresh reading the channel's document): the names below the last one given stay
// taken, so the search starts there instead of at 0 for every picture of every item.
class LocalImageNamer {
  public:
    explicit LocalImageNamer(std::filesystem::path channelFolder);
    const std::filesystem::path& channelFolder() const { return channelFolder_; }
    bool next(std::u16string& name);

  private:
    std::filesystem::path channelFolder_;
    std::string channelNumber_;
    unsigned long long firstCandidate_ = 0;
};

// text starts at "<img": locates the value of the tag's src attribute (start and length relative to the
// start of text). True when found.
bool findImageSource(std::u16string_view text, std::size_t& start, std::size_t& length);

} // namespace fv
