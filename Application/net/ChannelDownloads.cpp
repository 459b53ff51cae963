/*
 * Brings a channel's document and site icon into its folder in two stages. The constructor submits
 * the downloads to the pool, which write to temporary files; the take methods later wait for them
 * and rename the results to channel.xml and favicon.ico. The channel's HTTP state supplies the
 * validators for the request and is updated once the document is in place. SiteIcons, shared
 * between channels, decides who downloads an icon and tells later channels where to copy it from.
 * ChannelPrefetch holds sets begun ahead until the refresh asks for them with an identical source.
 */
#include "ChannelDownloads.h"

#include "ChannelHttpState.h"
#include "SiteIcon.h"
#include "text/CodePages.h"

#include <algorithm>
#include <system_error>

namespace fv {
namespace {

constexpr const char* kDocumentName = "channel.xml";
constexpr const char* kIconName = "favicon.ico";

// For channel.xml this gives channel.xml.now or channel.xml.ahead. The file lies in the target's
// own folder, so putting it in place is a plain rename within one directory.
std::filesystem::path Temporary(const std::filesystem::path& folder, const char* name,
                                DownloadPool::Urgency urgency) {
    return folder / (std::string(name) + (urgency == DownloadPool::Urgency::Now ? ".now" : ".ahead"));
}

// Puts a downloaded file in place of target; a failure to do so fails the download.
void MoveInPlace(const std::filesystem::path& temporary, const std::filesystem::path& target,
                 DownloadOutcome& outcome) {
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (!error)
        return;
    outcome.result = DownloadResult::Failed;
    outcome.failure = DownloadFailure::WriteFailed;
    outcome.error = "cannot write " + target.filename().string() + ": " + error.message();
}

} // namespace

// The temporary paths and the requests are built from source_, since the source parameter has
// already been moved from. The document goes out with validators only when they belong to this
// address and channel.xml is still readable; otherwise the request is unconditional.
ChannelDownloads::ChannelDownloads(DownloadPool& pool, SiteIcons& icons, ChannelSource source,
                                   DownloadPool::Urgency urgency)
    : pool_(pool), icons_(icons), source_(std::move(source)),
      documentTemporary_(Temporary(source_.folder, kDocumentName, urgency)),
      iconTemporary_(Temporary(source_.folder, kIconName, urgency)) {
    const ChannelHttpState state = LoadChannelHttpState(source_.folder);
    document_ = pool_.submit({source_.url, source_.user, source_.password, documentTemporary_,
                              DownloadKind::Document,
                              ValidatorsToSend(state, utf8Encode(source_.url), source_.folder / kDocumentName),
                              kDocumentName},
                             urgency);
    // The file test comes first on purpose: a channel that already has its icon must not claim the
    // key, or a channel of the same site without one would find it claimed and begin no download.
    if (!IsReadableFile(source_.folder / kIconName) && !icons_.claim(iconKey()))
        icon_ = pool_.submit({iconKey().url, source_.user, source_.password, iconTemporary_, DownloadKind::Icon,
                              {}, kIconName},
                             urgency);
}

SiteIcons::Key ChannelDownloads::iconKey() const {
    return {SiteRoot(source_.url) + u"/favicon.ico", source_.user, source_.password};
}

// Both downloads must end before the removal, because a running one could still be writing to its
// temporary file. A file already moved into place no longer exists under its temporary name, so
// removing it does nothing.
ChannelDownloads::~ChannelDownloads() {
    std::error_code ignored;
    for (const auto& download : {document_, icon_}) {
        if (download)
            download->wait();
    }
    std::filesystem::remove(documentTemporary_, ignored);
    std::filesystem::remove(iconTemporary_, ignored);
}

DownloadOutcome ChannelDownloads::takeDocument() {
    DownloadOutcome outcome = document_->wait();
    if (outcome.failure == DownloadFailure::RetryLater) {
        ChannelHttpState state = LoadChannelHttpState(source_.folder);
        // A server asking for 30 days is held to 604800 seconds, which is 7 days. The state is
        // loaded first so that the stored address and validators survive the save.
        state.retryNotBefore = SecondsNow() + std::min(outcome.retryAfterSeconds, kMaxRetryWaitSeconds);
        SaveChannelHttpState(source_.folder, state);
    }
    if (outcome.result != DownloadResult::Done || outcome.notModified)
        return outcome;
    MoveInPlace(documentTemporary_, source_.folder / kDocumentName, outcome);
    if (outcome.result != DownloadResult::Done)
        return outcome;
    // The validators are saved only after the rename. In the other order, an interruption between
    // the two could leave new validators beside an old document, and the server would then answer
    // "not modified" for content that was not stored.
    ChannelHttpState state = LoadChannelHttpState(source_.folder);
    state.url = utf8Encode(source_.url);
    state.validators = outcome.validators;
    state.retryNotBefore = 0;
    SaveChannelHttpState(source_.folder, state);
    return outcome;
}

DownloadOutcome ChannelDownloads::takeIcon() {
    const std::filesystem::path iconPath = source_.folder / kIconName;
    const SiteIcons::Key key = iconKey();
    DownloadOutcome outcome;
    // Three ways lead to the icon: this channel's own download, the result recorded by an earlier
    // channel, or a fetch made now. The last applies when nothing is recorded under the key, for
    // instance because the claiming channel could not move its file into place. A recorded failure
    // is returned as it is, without another request.
    if (icon_) {
        outcome = icon_->wait();
        if (outcome.result == DownloadResult::Done)
            MoveInPlace(iconTemporary_, iconPath, outcome);
    } else if (const SiteIcons::Taken* taken = icons_.taken(key)) {
        if (taken->outcome.result != DownloadResult::Done)
            return taken->outcome;
        outcome = copyIcon(taken->stored);
    } else {
        outcome = pool_.fetch({key.url, source_.user, source_.password, iconPath, DownloadKind::Icon, {}, kIconName});
    }
    // A copy that failed (the other channel's file went meanwhile) is no verdict on the site's icon.
    if (outcome.failure != DownloadFailure::WriteFailed)
        icons_.record(key, outcome, iconPath);
    return outcome;
}

DownloadOutcome ChannelDownloads::copyIcon(const std::filesystem::path& stored) {
    DownloadOutcome outcome{DownloadResult::Done, DownloadFailure::None, {}, 0, false, {}, 0};
    std::error_code error;
    // The copy goes through the temporary file, so favicon.ico is replaced only by a complete one.
    // If the stored icon cannot be copied, the icon is fetched instead, and takeIcon then records
    // this channel's file as the source for later channels.
    std::filesystem::copy_file(stored, iconTemporary_, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        std::filesystem::remove(iconTemporary_, error);
        return pool_.fetch({iconKey().url, source_.user, source_.password, source_.folder / kIconName,
                            DownloadKind::Icon, {}, kIconName});
    }
    MoveInPlace(iconTemporary_, source_.folder / kIconName, outcome);
    return outcome;
}

void ChannelPrefetch::start(DownloadPool& pool, SiteIcons& icons, ChannelSource source) {
    if (has(source.folderName))
        return;
    // The key is copied before the call because source is moved from within the same argument
    // list.
    const std::u16string folderName = source.folderName;
    ahead_.emplace(folderName,
                   std::make_unique<ChannelDownloads>(pool, icons, std::move(source), DownloadPool::Urgency::Ahead));
}

std::unique_ptr<ChannelDownloads> ChannelPrefetch::take(const ChannelSource& source) {
    const auto found = ahead_.find(source.folderName);
    if (found == ahead_.end())
        return nullptr;
    std::unique_ptr<ChannelDownloads> downloads = std::move(found->second);
    ahead_.erase(found);
    if (downloads->source() == source)
        return downloads;
    // Destroying the object here would block until its downloads have ended, so it is kept until
    // the prefetch itself goes.
    stale_.push_back(std::move(downloads));
    return nullptr;
}

} // namespace fv
