#pragma once

#include "DownloadPool.h"
#include "feed/ItemImageLoader.h"
#include "store/ItemImages.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace fv {

// Downloads the picture of every "<img" tag of an item's description into channelFolder under the next
// free local name and replaces the picture's address in the text by "-?-" and that name. The pictures of
// one text download together through the pool. A picture that cannot be downloaded keeps its address.
// When the refresh is cancelled, the text keeps the pictures that came before the first one the cancel
// stopped and the addresses from there on; pictures that came after it are removed. Returns the first
// picture download that fails the channel (failsTheChannel: over a limit, or not written), as the
// address and the reason; empty when none did.
std::u16string loadItemImages(std::u16string& text, const std::filesystem::path& channelFolder,
                              DownloadPool& pool);
std::u16string loadItemImages(std::u16string& text, LocalImageNamer& names, DownloadPool& pool);

// What the refresh hands to the feed readers: the run's cancel byte and picture downloads, both through
// the run's download pool. It keeps the first picture download that fails the channel, until taken.
class FetcherImageLoader : public ItemImageLoader {
  public:
    explicit FetcherImageLoader(DownloadPool& pool) : pool_(pool) {}
    bool cancelled() const override { return pool_.fetcher().cancelled(); }
    void loadItemImages(std::u16string& description, const std::filesystem::path& channelFolder) override {
        if (!names_ || names_->channelFolder() != channelFolder)
            names_.emplace(channelFolder);
        std::u16string failed = fv::loadItemImages(description, *names_, pool_);
        if (failure_.empty())
            failure_ = std::move(failed);
    }
    // The first failure since the last call (see loadItemImages); empty when none.
    std::u16string takeFailure() { return std::exchange(failure_, {}); }

  private:
    DownloadPool& pool_;
    // The pictures of one reading go to one folder; their names continue where the last one left off.
    std::optional<LocalImageNamer> names_;
    std::u16string failure_;
};

} // namespace fv
