#include "ItemImageDownloads.h"

#include "store/ItemImages.h"
#include "text/CodePages.h"

#include <memory>
#include <string_view>
#include <vector>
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
                              DownloadPool& pool) {
    if (channelFolder.empty())
        return {};
    LocalImageNamer names(channelFolder);
    return loadItemImages(text, names, pool);
}

std::u16string loadItemImages(std::u16string& text, LocalImageNamer& names, DownloadPool& pool) {
    const std::filesystem::path& channelFolder = names.channelFolder();
    std::u16string failure;
    std::u16string name;
    if (text.size() <= kImageTag.size() || !names.next(name))
        return failure;
    // Every picture of the text is asked for at once, each into a temporary file; then the answers are
    // taken in order, and each picture that came gets the next free name, as one after the other would.
    struct Picture {
        std::size_t position;
        std::size_t length;
        std::filesystem::path temporary;
        std::shared_ptr<PendingDownload> download;
    };
    std::vector<Picture> pictures;
    for (std::size_t i = 0; i + 3 < text.size();) {
        std::size_t start = 0, length = 0;
        if (std::u16string_view(text).substr(i, kImageTag.size()) != kImageTag) {
            ++i;
            continue;
        }
        if (!findImageSource(std::u16string_view(text).substr(i), start, length)) {
            i += 3;
            continue;
        }
        const std::size_t position = i + start;
        const std::filesystem::path temporary =
            channelFolder / ("picture-" + std::to_string(pictures.size()) + ".download");
        auto download = pool.submit(
            {text.substr(position, length), u"", u"", temporary, DownloadKind::Picture, {}, "the picture"},
            DownloadPool::Urgency::Now);
        pictures.push_back({position, length, temporary, std::move(download)});
        i = position + length;
    }

    // A reference longer than its address makes the text grow: later positions move by as much.
    std::size_t growth = 0;
    bool cancelled = false;
    for (const Picture& picture : pictures) {
        const DownloadOutcome outcome = picture.download->wait();
        std::error_code error;
        // From the first picture the cancel stopped on, what came is referenced nowhere.
        cancelled = cancelled || outcome.result == DownloadResult::Cancelled;
        if (cancelled || outcome.result != DownloadResult::Done || !names.next(name)) {
            std::filesystem::remove(picture.temporary, error);
            if (!cancelled && outcome.result != DownloadResult::Done && failure.empty() &&
                failsTheChannel(outcome.failure))
                failure = u"picture " + text.substr(picture.position + growth, picture.length) + u": " +
                          utf8Decode(outcome.error);
            continue;
        }
        std::filesystem::rename(picture.temporary, channelFolder / name, error);
        if (error) {
            std::filesystem::remove(picture.temporary, error);
            continue;
        }
        const std::size_t position = picture.position + growth;
        const std::size_t length =
            ReplaceValue(text, position, picture.length, std::u16string(kLocalImagePrefix) + name);
        growth += length - picture.length;
    }
    return failure;
}

} // namespace fv
