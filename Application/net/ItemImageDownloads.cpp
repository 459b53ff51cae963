#include "ItemImageDownloads.h"

#include "store/ItemImages.h"
#include "text/CodePages.h"

#include <string_view>
#include <system_error>

namespace fv {

namespace {

constexpr std::u16string_view kImageTag = u"<img";

bool IsQuote(char16_t c) {
    return c == u'"' || c == u'\'';
}

// Puts reference where the value of length valueLength starts at position; returns the length the value
// has now. A shorter reference is written over the value so that the text keeps its length: the
// reference, the value's closing quote moved up behind it, then spaces. A reference that does not fit
// takes the value's place and the text grows; the closing quote stays behind it.
std::size_t ReplaceValue(std::u16string& text, std::size_t position, std::size_t valueLength,
                         std::u16string_view reference) {
    if (reference.size() >= valueLength) {
        text.replace(position, valueLength, reference);
        return reference.size();
    }
    const std::size_t after = position + valueLength;
    text.replace(position, valueLength, valueLength, u' ');
    text.replace(position, reference.size(), reference);
    if (after < text.size() && IsQuote(text[after])) {
        text[position + reference.size()] = text[after];
        text[after] = u' ';
    }
    return valueLength;
}

} // namespace

std::u16string loadItemImages(std::u16string& text, const std::filesystem::path& channelFolder,
                              HttpFetcher& fetcher) {
    if (channelFolder.empty())
        return {};
    LocalImageNamer names(channelFolder);
    return loadItemImages(text, names, fetcher);
}

std::u16string loadItemImages(std::u16string& text, LocalImageNamer& names, HttpFetcher& fetcher) {
    const std::filesystem::path& channelFolder = names.channelFolder();
    std::u16string failure;
    if (text.size() <= kImageTag.size())
        return failure;
    std::size_t i = 0;
    // The text grows only when a reference is longer than the address it replaces.
    while (i + 3 < text.size()) {
        std::size_t start = 0, length = 0;
        std::u16string name;
        if (std::u16string_view(text).substr(i, kImageTag.size()) != kImageTag) {
            ++i;
            continue;
        }
        if (!findImageSource(std::u16string_view(text).substr(i), start, length) || !names.next(name)) {
            i += 3;
            continue;
        }
        const std::filesystem::path localPath = channelFolder / name;
        const std::size_t position = i + start;
        const std::u16string_view address = std::u16string_view(text).substr(position, length);
        const DownloadResult result = fetcher.download(address, u"", u"", localPath, DownloadKind::Picture);
        if (fetcher.cancelled()) {
            // A picture that arrived whole just before the cancel is referenced nowhere.
            if (result == DownloadResult::Done) {
                std::error_code ignored;
                std::filesystem::remove(localPath, ignored);
            }
            return failure;
        }
        if (result == DownloadResult::Done)
            length = ReplaceValue(text, position, length, std::u16string(kLocalImagePrefix) + name);
        else if (failure.empty() && failsTheChannel(fetcher.lastFailure()))
            failure = u"picture " + std::u16string(address) + u": " + utf8Decode(fetcher.lastError());
        i = position + length;
    }
    return failure;
}

} // namespace fv
