#include "RefreshChannels.h"

#include "ChannelDownloads.h"
#include "ChannelHttpState.h"
#include "ChannelDue.h"
#include "Connection.h"
#include "DownloadPool.h"
#include "DeviceRoot.h"
#include "ItemImageDownloads.h"
#include "MessageBox.h"
#include "SiteIcon.h"
#include "feed/FeedReaders.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueStorage.h"
#include "store/ItemFileFormat.h"
#include "store/ItemMerge.h"
#include "store/SearchIndex.h"
#include "store/StorageLocation.h"
#include "text/CodePages.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fv {
namespace {

using namespace std::chrono_literals;

constexpr std::u16string_view kNotAFeedText = u"Error in file struct.";
constexpr const char* kDocumentName = "channel.xml";
constexpr const char* kIconName = "favicon.ico";
// A connection still being brought up is asked after again once a second, at most this many times.
constexpr int kMaxConnectionAttempts = 60;

// Taken from the check for a run in progress until the new run is the current one, so that two refreshes
// started at once never both run.
std::mutex runStartMutex;

// What the run works on, copied at its start: a refresh requested meanwhile does not change it.
struct RunScope {
    bool oneChannel = false;             // only the channel at index; otherwise every channel from 0
    std::int32_t index = kNoChannel;     // the one channel
    bool groupOnly = false;              // only the channels of the requested group
    std::optional<std::int32_t> groupId; // that group's id; none when the group does not exist
    std::int32_t targetCount = 0;
    bool force = false; // channels that are not due are taken too

    bool includes(const ChannelRecord& channel) const {
        return !groupOnly || (groupId && channel.groupId == *groupId);
    }
};

RunScope ScopeOfRequest(const ChannelCatalogue& catalogue, const RefreshRequest& request) {
    RunScope scope;
    scope.force = request.force;
    if (request.group) {
        scope.groupOnly = true;
        if (request.index >= 0 && request.index < GroupCount(catalogue))
            scope.groupId = catalogue.groups[request.index].id;
        for (const ChannelRecord& channel : catalogue.channels)
            scope.targetCount += scope.includes(channel) ? 1 : 0;
    } else if (request.index == kAllChannels) {
        scope.targetCount = ChannelCount(catalogue);
    } else {
        scope.oneChannel = true;
        scope.index = request.index;
        scope.targetCount = 1;
    }
    return scope;
}

// The address of the first channel the run fetches, else of the catalogue's first channel: the proxy
// test asks for it unless the test address is set.
std::u16string FirstChannelUrl(const ChannelCatalogue& catalogue, const RunScope& scope) {
    if (scope.oneChannel && scope.index < ChannelCount(catalogue))
        return catalogue.channels[scope.index].url;
    for (const ChannelRecord& channel : catalogue.channels) {
        if (!scope.oneChannel && scope.includes(channel))
            return channel.url;
    }
    return catalogue.channels.empty() ? std::u16string() : catalogue.channels.front().url;
}

// Brings up a connection: a connection still pending is waited for while somebody watches, up to a
// minute or until the run is stopped.
bool Connect(HttpFetcher& fetcher, const RefreshRun& run, bool interactive) {
    for (int attempt = 0;;) {
        const ConnectionCheck check = checkConnection(fetcher, interactive && attempt == 0);
        if (check == ConnectionCheck::Connected)
            return true;
        if (check != ConnectionCheck::Pending || !interactive) {
            std::this_thread::sleep_for(500ms);
            return false;
        }
        std::this_thread::sleep_for(1000ms);
        ++attempt;
        if (attempt > kMaxConnectionAttempts || run.cancelRequested())
            return false;
    }
}

// A ttl of the feed becomes the channel's last ttl; a minimum interval that followed the old ttl follows
// the new one, one the user set stays.
void TakeTtl(ChannelRecord& channel, std::int32_t ttl) {
    if (ttl <= 0)
        return;
    if (channel.refreshInterval == channel.lastTtl)
        channel.refreshInterval = ttl;
    channel.lastTtl = ttl;
}

// What the run needs of a channel while it downloads and reads it without holding the catalogue.
struct ChannelWork {
    std::u16string folderName;
    std::u16string url;
    std::u16string user;
    std::u16string password;
    std::u16string title;
    bool takeTitleFromFeed = false;
    RefreshMode mode = RefreshMode::Synchronize;
};

// The channel's index now, found by its folder and address: channels may have been moved, removed or
// added while the run downloaded. kNoChannel when it is gone.
std::int32_t FindChannel(const ChannelCatalogue& catalogue, std::int32_t expected, const ChannelWork& work) {
    const auto matches = [&](std::int32_t index) {
        const ChannelRecord& channel = catalogue.channels[index];
        return channel.folderName == work.folderName && channel.url == work.url;
    };
    if (expected < ChannelCount(catalogue) && matches(expected))
        return expected;
    for (std::int32_t index = 0; index < ChannelCount(catalogue); ++index) {
        if (matches(index))
            return index;
    }
    return kNoChannel;
}

class ChannelRefreshRun {
  public:
    ChannelRefreshRun(ChannelCatalogue& catalogue, RefreshReceiver& receiver, DownloadPool& pool,
                      SiteIcons& icons, ChannelPrefetch& prefetch, std::size_t aheadWidth, RefreshRun& run,
                      RefreshPurpose purpose)
        : catalogue_(catalogue), receiver_(receiver), pool_(pool), icons_(icons), prefetch_(prefetch),
          aheadWidth_(aheadWidth), run_(run), imageLoader_(pool), purpose_(purpose) {}

    RefreshResult refresh(const RunScope& scope);

  private:
    enum class Step { Next, Stop };
    enum class Turn { Refresh, Skip, End };
    // Whether the channel at k is due and in the scope; what the run needs of it when it is.
    Turn takeChannel(std::int32_t k, const RunScope& scope, ChannelWork& work);
    Step refreshChannel(std::int32_t k, const RunScope& scope);
    // Reads the downloaded document and fetches the icon when the channel has none.
    Step readChannel(std::int32_t k, const ChannelWork& work, const RunScope& scope,
                     ChannelDownloads& downloads, long status);
    // The downloads of the channel's turn: those begun ahead for it, else begun now.
    std::unique_ptr<ChannelDownloads> downloadsFor(const ChannelSource& source);
    // Begins the downloads of the channels after k that the run will take, while fewer than the pool's
    // width of channels are downloading ahead.
    void downloadAhead(std::int32_t k, const RunScope& scope);
    ChannelSource sourceOf(const std::u16string& folderName, const std::u16string& url,
                           const std::u16string& user, const std::u16string& password) const;
    // Folds the new items of the reading into the channel's list: the shown channel's by the receiver,
    // which reloads it, the others' here. The error of a merge that could not be written.
    std::error_code mergeNewItems(std::int32_t k, const ChannelWork& work, const std::filesystem::path& folder);
    // Records what the reading gave; false when the document was no feed and the run is to stop.
    bool finishChannel(std::int32_t k, const ChannelWork& work, const RunScope& scope,
                       const FeedReading* reading);
    void updateReadState(std::int32_t index, RefreshMode mode, bool hasNew);
    // Tells the receiver that the channel failed, and why; a run that went well so far has failed
    // channels from now on.
    void reportFailure(std::int32_t k, const ChannelWork& work, const std::u16string& reason);
    // A reading or merge that could not be written: the channel keeps its list, its read marks and its
    // last refresh, so that it is due again; a new channel has failed as a whole.
    void reportNotWritten(std::int32_t k, const ChannelWork& work, std::u16string_view what,
                          const std::error_code& error);

    ChannelCatalogue& catalogue_;
    RefreshReceiver& receiver_;
    DownloadPool& pool_;
    SiteIcons& icons_;
    ChannelPrefetch& prefetch_;
    std::size_t aheadWidth_;
    std::int32_t nextAhead_ = 0; // the first channel not yet looked at for downloading ahead
    RefreshRun& run_;
    FetcherImageLoader imageLoader_;
    RefreshPurpose purpose_;
    std::u16string channelsFolder_;
    bool loadImages_ = false;
    RefreshMode defaultMode_ = RefreshMode::Synchronize;
    RefreshResult result_ = RefreshResult::Success;
};

RefreshResult ChannelRefreshRun::refresh(const RunScope& scope) {
    {
        CatalogueLock lock(catalogue_.structureLock);
        catalogue_.settings.lastRefresh = GetLocalTime();
        loadImages_ = catalogue_.settings.loadImages != 0;
        defaultMode_ = static_cast<RefreshMode>(catalogue_.settings.defaultRefreshMode);
    }
    run_.setTargetCount(scope.targetCount);
    channelsFolder_ = GetContentLocation() + std::u16string(kChannelsFolder);
    EnsurePath(channelsFolder_);
    run_.clearCancel();

    const std::int32_t first = scope.oneChannel ? scope.index : 0;
    for (std::int32_t k = first; k >= 0 && (!scope.oneChannel || k == first); ++k) {
        if (refreshChannel(k, scope) == Step::Stop)
            break;
    }
    return result_;
}

ChannelRefreshRun::Turn ChannelRefreshRun::takeChannel(std::int32_t k, const RunScope& scope,
                                                       ChannelWork& work) {
    CatalogueLock lock(catalogue_.structureLock);
    if (k >= ChannelCount(catalogue_))
        return Turn::End;
    ChannelRecord& channel = catalogue_.channels[k];
    if (channel.refreshInterval == 0)
        channel.refreshInterval = channel.lastTtl;
    if ((!scope.force && !IsChannelDue(channel, GetLocalTime())) || !scope.includes(channel))
        return Turn::Skip;
    work.folderName = channel.folderName;
    work.url = channel.url;
    work.user = channel.user;
    work.password = channel.password;
    work.title = channel.title;
    work.takeTitleFromFeed = channel.takeTitleFromFeed;
    work.mode = channel.refreshMode != RefreshMode::Default ? channel.refreshMode : defaultMode_;
    return Turn::Refresh;
}

ChannelRefreshRun::Step ChannelRefreshRun::refreshChannel(std::int32_t k, const RunScope& scope) {
    // The download and the reading run without the catalogue, which the user goes on changing and the
    // window goes on drawing meanwhile.
    ChannelWork work;
    const Turn turn = takeChannel(k, scope, work);
    if (turn != Turn::Refresh)
        return turn == Turn::End ? Step::Stop : Step::Next;
    if (run_.cancelRequested())
        return Step::Stop;

    const std::u16string folder = channelsFolder_ + u"\\" + work.folderName;
    const std::filesystem::path folderPath = ToHostPath(folder);
    // A server that asked us to come back later is left alone until then, like a channel not due.
    if (!scope.force && WaitsForServer(LoadChannelHttpState(folderPath), SecondsNow()))
        return Step::Next;
    EnsurePath(folder);
    const std::filesystem::path iconPath = folderPath / kIconName;
    run_.setStatus(work.title, iconPath);
    if (run_.cancelRequested())
        return Step::Stop;
    const std::unique_ptr<ChannelDownloads> downloads =
        downloadsFor(sourceOf(work.folderName, work.url, work.user, work.password));
    downloadAhead(k, scope);
    const DownloadOutcome downloaded = downloads->takeDocument();
    if (run_.cancelRequested())
        return Step::Stop;

    if (downloaded.result == DownloadResult::Done) {
        if (readChannel(k, work, scope, *downloads, downloaded.status) == Step::Stop)
            return Step::Stop;
    } else if (downloaded.failure == DownloadFailure::RetryLater && purpose_ == RefreshPurpose::Request) {
        // Not a failure: the channel keeps what it has and is asked again when the server said.
    } else {
        reportFailure(k, work, utf8Decode(downloaded.error));
        if (downloaded.result == DownloadResult::ConnectionFailed || purpose_ == RefreshPurpose::NewChannel)
            result_ = RefreshResult::ConnectionFailed;
    }
    run_.countDone();
    return Step::Next;
}

ChannelSource ChannelRefreshRun::sourceOf(const std::u16string& folderName, const std::u16string& url,
                                          const std::u16string& user, const std::u16string& password) const {
    const std::u16string folder = channelsFolder_ + u"\\" + folderName;
    return {folderName, ToHostPath(folder), url, user, password};
}

std::unique_ptr<ChannelDownloads> ChannelRefreshRun::downloadsFor(const ChannelSource& source) {
    std::unique_ptr<ChannelDownloads> downloads = prefetch_.take(source);
    if (!downloads)
        downloads = std::make_unique<ChannelDownloads>(pool_, icons_, source, DownloadPool::Urgency::Now);
    return downloads;
}

void ChannelRefreshRun::downloadAhead(std::int32_t k, const RunScope& scope) {
    if (scope.oneChannel)
        return;
    // The channels are chosen by the rules their turn applies; the turn decides again and leaves what
    // was fetched for a channel that changed meanwhile.
    std::vector<ChannelSource> sources;
    {
        CatalogueLock lock(catalogue_.structureLock);
        const SystemTime now = GetLocalTime();
        nextAhead_ = std::max(nextAhead_, k + 1);
        for (; nextAhead_ < ChannelCount(catalogue_) && prefetch_.size() + sources.size() < aheadWidth_;
             ++nextAhead_) {
            const ChannelRecord& channel = catalogue_.channels[nextAhead_];
            if (!scope.includes(channel) || (!scope.force && !IsChannelDue(channel, now)))
                continue;
            sources.push_back(sourceOf(channel.folderName, channel.url, channel.user, channel.password));
        }
    }
    const std::int64_t now = SecondsNow();
    for (ChannelSource& source : sources) {
        if (!scope.force && WaitsForServer(LoadChannelHttpState(source.folder), now))
            continue;
        EnsurePath(channelsFolder_ + u"\\" + source.folderName);
        prefetch_.start(pool_, icons_, std::move(source));
    }
}

ChannelRefreshRun::Step ChannelRefreshRun::readChannel(std::int32_t k, const ChannelWork& work,
                                                       const RunScope& scope, ChannelDownloads& downloads,
                                                       long status) {
    const std::filesystem::path documentPath = downloads.source().folder / kDocumentName;
    const std::filesystem::path iconPath = downloads.source().folder / kIconName;
    FeedReading reading;
    reading.mode = work.mode;
    reading.loadImages = loadImages_;
    reading.loader = &imageLoader_;
    reading.wantTitle = work.takeTitleFromFeed;
    reading.title = work.title;
    imageLoader_.takeFailure();
    const DocumentVerdict verdict = ReadChannelDocument(documentPath, reading);
    const bool accepted = verdict.accepted();
    // A reader stopped by the cancel byte has not judged the document.
    if (run_.cancelRequested())
        return Step::Stop;
    if (verdict.refusal == ReadOutcome::WriteFailed) {
        reportNotWritten(k, work, u"new_items.dt", reading.writeError);
        return Step::Next;
    }
    if (accepted && reading.hasNewItems) {
        if (const std::error_code error = mergeNewItems(k, work, downloads.source().folder)) {
            reportNotWritten(k, work, u"items_info.dt", error);
            return Step::Next;
        }
    }
    std::u16string failure = imageLoader_.takeFailure();
    if (accepted && !IsReadableFile(iconPath)) {
        const DownloadOutcome icon = downloads.takeIcon();
        if (icon.result != DownloadResult::Done && failure.empty() && failsTheChannel(icon.failure))
            failure = u"favicon.ico: " + utf8Decode(icon.error);
    }
    if (!accepted) {
        failure = kNotAFeedReason;
        if (status >= 400)
            failure += u" (the server answered " + utf8Decode(std::to_string(status)) + u")";
    }
    if (!failure.empty())
        reportFailure(k, work, failure);
    return finishChannel(k, work, scope, accepted ? &reading : nullptr) ? Step::Next : Step::Stop;
}

bool ChannelRefreshRun::finishChannel(std::int32_t k, const ChannelWork& work, const RunScope& scope,
                                      const FeedReading* reading) {
    std::unique_lock<std::recursive_mutex> lock(catalogue_.structureLock);
    const std::int32_t index = FindChannel(catalogue_, k, work);
    if (reading == nullptr)
        result_ = RefreshResult::NotAFeed;
    if (index < 0)
        return true;
    ChannelRecord& channel = catalogue_.channels[index];
    if (reading != nullptr) {
        channel.lastRefresh = GetLocalTime();
        // A title the user gave the channel meanwhile stays.
        if (work.takeTitleFromFeed && channel.takeTitleFromFeed)
            channel.title = reading->title;
        TakeTtl(channel, reading->ttlMinutes.value_or(0));
    } else if (scope.oneChannel) {
        // A channel AddChannel has just created is the last one and still carries its address as its
        // title; its caller tells the user.
        const bool justAdded = purpose_ == RefreshPurpose::NewChannel ||
                               (index == ChannelCount(catalogue_) - 1 && channel.title == channel.url);
        if (!justAdded) {
            run_.setStatus({}, {});
            // The message waits for the user; the catalogue must not wait with it.
            lock.unlock();
            ShowMessage(kNotAFeedText, kMessageCaption, MessageIcon::Warning);
            return false;
        }
    }
    updateReadState(index, work.mode, reading != nullptr && reading->hasNewItems);
    if (reading != nullptr && reading->hasNewItems)
        receiver_.channelGotNewItems(index, reading->newItems);
    return true;
}

std::error_code ChannelRefreshRun::mergeNewItems(std::int32_t k, const ChannelWork& work,
                                                 const std::filesystem::path& folder) {
    bool shown = false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        const std::int32_t index = FindChannel(catalogue_, k, work);
        shown = index >= 0 && index == catalogue_.currentChannel;
    }
    // The receiver merges the shown channel together with the reloading of its list, on its own thread,
    // so that the list never refers to records of a file that has been rewritten meanwhile. No lock is
    // held while it does.
    if (shown) {
        if (const std::int32_t error = receiver_.sendCommand(kShownChannelNewItemsCommand, 0))
            return std::error_code(error, std::generic_category());
    }
    // Another channel, or one that the user left meanwhile (nothing left to merge when the receiver did).
    return MergeNewItems(folder / itemfile::kItemsInfoName, work.mode, false);
}

void ChannelRefreshRun::reportNotWritten(std::int32_t k, const ChannelWork& work, std::u16string_view what,
                                         const std::error_code& error) {
    reportFailure(k, work, u"cannot write " + std::u16string(what) + u": " + utf8Decode(error.message()));
    if (purpose_ == RefreshPurpose::NewChannel)
        result_ = RefreshResult::ConnectionFailed;
}

void ChannelRefreshRun::reportFailure(std::int32_t k, const ChannelWork& work, const std::u16string& reason) {
    CatalogueLock lock(catalogue_.structureLock);
    // A new channel whose document failed has failed as a whole (below); one whose picture or icon failed
    // is kept with its items, its caller tells the user.
    if (result_ == RefreshResult::Success && purpose_ == RefreshPurpose::Request)
        result_ = RefreshResult::SomeChannelsFailed;
    const std::int32_t index = FindChannel(catalogue_, k, work);
    if (index >= 0)
        receiver_.channelFailed(index, reason);
}

void ChannelRefreshRun::updateReadState(std::int32_t index, RefreshMode mode, bool hasNew) {
    ChannelRecord& channel = catalogue_.channels[index];
    if (channel.allRead || mode == RefreshMode::ClearAll) {
        channel.allRead = !hasNew;
        receiver_.postCommand(kChannelReadStateCommand, index);
    }
    // The new items are in the list already (mergeNewItems).
    if (hasNew)
        channel.allRead = false;
}

} // namespace

RefreshResult refreshChannels(ChannelCatalogue& catalogue, RefreshReceiver& receiver,
                              RefreshRunObserver* observer, RefreshPurpose purpose) {
    const bool interactive = receiver.isVisible();
    RefreshRequest request;
    RunScope scope;
    std::optional<ProxyConfig> proxy;
    std::u16string testUrl;
    bool noChannels = false;
    {
        // Taken before runStartMutex: AddChannel holds the catalogue when it refreshes.
        CatalogueLock lock(catalogue.structureLock);
        request = catalogue.refreshRequest;
        scope = ScopeOfRequest(catalogue, request);
        proxy = ProxyFromSettings(catalogue.settings);
        testUrl = ConnectionTestUrl(FirstChannelUrl(catalogue, scope));
        noChannels = ChannelCount(catalogue) == 0;
    }
    const bool hidden = request.background || !interactive;

    std::unique_lock<std::mutex> start(runStartMutex);
    if (showCurrentRun(hidden))
        return RefreshResult::Success;
    if (noChannels) {
        start.unlock();
        receiver.sendCommand(kRefreshFinishedCommand, 0);
        return RefreshResult::Success;
    }
    const TransferLimits limits = TransferLimitsFromRegistry();
    HttpFetcher fetcher(std::move(proxy), limits);
    fetcher.setTestUrl(std::move(testUrl));
    std::optional<RefreshRun> run(std::in_place, fetcher, observer, hidden);
    start.unlock();
    fetcher.setCancelFlag(&run->cancelFlag());

    if (!Connect(fetcher, *run, interactive)) {
        run.reset();
        receiver.sendCommand(kRefreshFinishedCommand, 0);
        return RefreshResult::ConnectionFailed;
    }

    RefreshResult result = RefreshResult::Success;
    {
        // The pool goes first: it stops what is still downloading ahead, whose files the prefetch then
        // removes. The search index has followed every merge when its follower goes, last.
        SearchIndexFollower indexFollower;
        SiteIcons icons;
        ChannelPrefetch prefetch;
        const auto width = static_cast<int>(std::clamp<std::int64_t>(limits.simultaneousDownloads, 1, 128));
        DownloadPool pool(fetcher, width, kDownloadsPerHost);
        result = ChannelRefreshRun(catalogue, receiver, pool, icons, prefetch, static_cast<std::size_t>(width),
                                   *run, purpose)
                     .refresh(scope);
    }

    // The last state stays on show for a moment where a display goes away with the run; nobody waits for
    // a run that nothing shows.
    if (run->showsLastState())
        std::this_thread::sleep_for(500ms);
    run.reset();
    receiver.sendCommand(kRefreshFinishedCommand, 1);
    // Saved without holding the catalogue: a store that another program keeps locked makes the save
    // wait, and its failure is told to the user, while the window goes on drawing the catalogue.
    SaveChannels(catalogue);
    fetcher.closeHandles();
    return result;
}

std::future<RefreshResult> startRefreshThread(ChannelCatalogue& catalogue, RefreshReceiver& receiver,
                                              RefreshRunObserver* observer) {
    return std::async(std::launch::async, [&catalogue, &receiver, observer] {
        return refreshChannels(catalogue, receiver, observer);
    });
}

ChannelRefresh newChannelRefresh(RefreshReceiver& receiver, RefreshRunObserver* observer) {
    return [&receiver, observer](ChannelCatalogue& catalogue) {
        return static_cast<int>(refreshChannels(catalogue, receiver, observer, RefreshPurpose::NewChannel));
    };
}

} // namespace fv
