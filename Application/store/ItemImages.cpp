#include "ItemImages.h"

#include "WholeFileRead.h"

#include <string>
#include <system_error>

namespace fv {

namespace {

constexpr std::u16string_view kImageExtension = u".jpg";

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The decimal number that ends the folder's name ("channel12" gives "12"); empty when there is none.
std::string ChannelNumberOf(const std::filesystem::path& channelFolder) {
    std::filesystem::path folder = channelFolder;
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    const std::string name = folder.filename().string();
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    return name.substr(start);
}

// The length of the run of digits that starts at from.
std::size_t DigitRun(std::u16string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return end - from;
}

} // namespace

bool IsValidImageReference(std::u16string_view reference) {
    if (!reference.starts_with(kLocalImagePrefix) || !reference.ends_with(kImageExtension))
        return false;
    const std::u16string_view name = reference.substr(
        kLocalImagePrefix.size(), reference.size() - kLocalImagePrefix.size() - kImageExtension.size());
    const std::size_t channelDigits = DigitRun(name, 0);
    return channelDigits > 0 && channelDigits + 1 < name.size() && name[channelDigits] == u'_' &&
           DigitRun(name, channelDigits + 1) == name.size() - channelDigits - 1;
}

bool localImagePath(std::u16string_view reference, const std::filesystem::path& channelFolder,
                    std::filesystem::path& path) {
    if (!IsValidImageReference(reference))
        return false;
    // A valid reference is plain ASCII, so its units convert one to one.
    std::string name;
    for (char16_t unit : reference.substr(kLocalImagePrefix.size()))
        name.push_back(static_cast<char>(unit));
    // Pictures of one channel are never resolved in another channel's folder.
    const std::string channelNumber = ChannelNumberOf(channelFolder);
    if (channelNumber.empty() || name.substr(0, name.find('_')) != channelNumber)
        return false;
    path = channelFolder / name;
    return true;
}

bool ReadLocalImage(std::u16string_view reference, const std::filesystem::path& channelFolder,
                    std::int64_t maxBytes, std::string& bytes) {
    std::filesystem::path path;
    if (!localImagePath(reference, channelFolder, path))
        return false;
    return ReadRegularFile(path, maxBytes, bytes);
}

void deleteItemImages(std::u16string_view text, const std::filesystem::path& channelFolder) {
    std::size_t position = 0;
    for (;;) {
        const std::size_t start = text.find(kLocalImagePrefix, position);
        if (start == std::u16string_view::npos)
            return;
        const std::size_t extension = text.find(kImageExtension, start + kLocalImagePrefix.size());
        if (extension == std::u16string_view::npos)
            return;
        const std::size_t end = extension + kImageExtension.size();
        std::filesystem::path path;
        if (localImagePath(text.substr(start, end - start), channelFolder, path)) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            position = end;
        } else {
            // A stray "-?-" in the text must not hide a real reference that follows it.
            position = start + kLocalImagePrefix.size();
        }
    }
}

bool makeLocalImageName(const std::filesystem::path& channelFolder, std::u16string& name) {
    return LocalImageNamer(channelFolder).next(name);
}

LocalImageNamer::LocalImageNamer(std::filesystem::path channelFolder)
    : channelFolder_(std::move(channelFolder)), channelNumber_(ChannelNumberOf(channelFolder_)) {}

bool LocalImageNamer::next(std::u16string& name) {
    if (channelNumber_.empty())
        return false;
    // The name given last is checked again: a download that failed left it free.
    for (unsigned long long sequence = firstCandidate_;; ++sequence) {
        const std::string candidate = channelNumber_ + "_" + std::to_string(sequence) + ".jpg";
        std::error_code error;
        if (!std::filesystem::exists(channelFolder_ / candidate, error) && !error) {
            firstCandidate_ = sequence;
            name.assign(candidate.begin(), candidate.end());
            return true;
        }
        if (error)
            return false;
    }
}

bool findImageSource(std::u16string_view text, std::size_t& start, std::size_t& length) {
    std::size_t i = 0;
    while (i < text.size() && text[i] != u' ') {
        if (text[i] == u'>')
            return false;
        ++i;
    }
    for (;;) {
        while (i < text.size() && text[i] != u'>' && !text.substr(i).starts_with(u"src"))
            ++i;
        if (i >= text.size() || text[i] == u'>')
            return false;
        i += 3;
        while (i < text.size() && text[i] == u' ')
            ++i;
        if (i >= text.size())
            return false;
        if (text[i] == u'=')
            break;
    }
    ++i;
    char16_t quote = 0;
    if (i < text.size() && (text[i] == u'\'' || text[i] == u'"'))
        quote = text[i++];
    std::size_t end = i;
    // An unquoted value runs to the next space: a ">" does not end it.
    while (end < text.size() && text[end] != (quote != 0 ? quote : u' '))
        ++end;
    start = i;
    length = end - i;
    return true;
}

} // namespace fv
