#include "NewChannelAdding.h"

#include "FeedLinkDiscovery.h"
#include "feed/FeedReaders.h"
#include "net/HttpFetcher.h"
#include "net/MergingRefreshReceiver.h"
#include "net/RefreshChannels.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueOrder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fv {
namespace {

// A page names its feeds in its head: the first part of a long page is enough.
constexpr std::size_t kPageReadLimit = 1 << 20;

// Merges the items the refresh of the new channel brings, as the window does after its own runs.
class NewChannelReceiver : public MergingRefreshReceiver {
  public:
    NewChannelReceiver(ChannelCatalogue& catalogue, ChannelTest* test)
        : MergingRefreshReceiver(catalogue), test_(test) {}
    std::int32_t sendCommand(std::uint16_t, std::int32_t) override { return 0; }
    // The wizard asks the user whether to keep a channel whose refresh failed, saying why.
    void channelFailed(std::int32_t, std::u16string_view reason) override {
        if (test_ != nullptr && test_->failure.empty() && reason != kNotAFeedReason)
            test_->failure = reason;
    }

  private:
    ChannelTest* test_;
};

// A folder of its own for the page: the feed readers write what they read beside the document.
std::filesystem::path ScratchFolder() {
    std::random_device random;
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = std::filesystem::current_path();
    for (;;) {
        std::filesystem::path folder = base / ("feedVolta-page-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder, error) || error)
            return folder;
    }
}

std::string ReadStart(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text(kPageReadLimit, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

} // namespace

std::u16string FeedAddressFor(ChannelCatalogue& catalogue, std::u16string_view address,
                              const std::atomic<bool>* cancel) {
    std::optional<ProxyConfig> proxy;
    {
        CatalogueLock lock(catalogue.structureLock);
        proxy = ProxyFromSettings(catalogue.settings);
    }
    HttpFetcher fetcher(std::move(proxy));
    fetcher.setCancelFlag(cancel);
    const std::filesystem::path folder = ScratchFolder();
    const std::filesystem::path page = folder / "page.xml";
    std::u16string result(address);
    if (fetcher.download(address, {}, {}, page) == DownloadResult::Done) {
        FeedReading reading;
        if (!ReadChannelDocument(page, reading).accepted()) {
            if (std::optional<std::u16string> feed = FindFeedLink(ReadStart(page), address))
                result = std::move(*feed);
        }
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return result;
}

int AddRefreshedChannel(ChannelCatalogue& catalogue, std::u16string_view address, std::int32_t groupId,
                        std::int32_t& index, ChannelTest* test) {
    {
        CatalogueLock lock(catalogue.structureLock);
        AddChannel(catalogue, address, groupId, {});
        index = CurrentIndexOfCustom(catalogue, ChannelCount(catalogue) - 1);
        catalogue.refreshRequest = {index, false, false};
    }
    NewChannelReceiver receiver(catalogue, test);
    const RefreshResult result = refreshChannels(catalogue, receiver, nullptr, RefreshPurpose::NewChannel);
    catalogue.backgroundMerges.waitForAll();
    CatalogueLock lock(catalogue.structureLock);
    index = CurrentIndexOfCustom(catalogue, ChannelCount(catalogue) - 1);
    return static_cast<int>(result);
}

} // namespace fv
