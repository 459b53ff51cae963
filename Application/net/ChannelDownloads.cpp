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

ChannelDownloads::ChannelDownloads(DownloadPool& pool, ChannelSource source, DownloadPool::Urgency urgency)
    : pool_(pool), source_(std::move(source)),
      documentTemporary_(Temporary(source_.folder, kDocumentName, urgency)),
      iconTemporary_(Temporary(source_.folder, kIconName, urgency)) {
    const ChannelHttpState state = LoadChannelHttpState(source_.folder);
    document_ = pool_.submit({source_.url, source_.user, source_.password, documentTemporary_,
                              DownloadKind::Document,
                              ValidatorsToSend(state, utf8Encode(source_.url), source_.folder / kDocumentName),
                              kDocumentName},
                             urgency);
    if (!IsReadableFile(source_.folder / kIconName))
        icon_ = pool_.submit({SiteRoot(source_.url) + u"/favicon.ico", source_.user, source_.password,
                              iconTemporary_, DownloadKind::Icon, {}, kIconName},
                             urgency);
}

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
        state.retryNotBefore = SecondsNow() + std::min(outcome.retryAfterSeconds, kMaxRetryWaitSeconds);
        SaveChannelHttpState(source_.folder, state);
    }
    if (outcome.result != DownloadResult::Done || outcome.notModified)
        return outcome;
    MoveInPlace(documentTemporary_, source_.folder / kDocumentName, outcome);
    if (outcome.result != DownloadResult::Done)
        return outcome;
    ChannelHttpState state = LoadChannelHttpState(source_.folder);
    state.url = utf8Encode(source_.url);
    state.validators = outcome.validators;
    state.retryNotBefore = 0;
    SaveChannelHttpState(source_.folder, state);
    return outcome;
}

DownloadOutcome ChannelDownloads::takeIcon() {
    const std::filesystem::path iconPath = source_.folder / kIconName;
    if (!icon_)
        return pool_.fetch({SiteRoot(source_.url) + u"/favicon.ico", source_.user, source_.password, iconPath,
                            DownloadKind::Icon, {}, kIconName});
    DownloadOutcome outcome = icon_->wait();
    if (outcome.result == DownloadResult::Done)
        MoveInPlace(iconTemporary_, iconPath, outcome);
    return outcome;
}

void ChannelPrefetch::start(DownloadPool& pool, ChannelSource source) {
    if (has(source.folderName))
        return;
    const std::u16string folderName = source.folderName;
    ahead_.emplace(folderName,
                   std::make_unique<ChannelDownloads>(pool, std::move(source), DownloadPool::Urgency::Ahead));
}

std::unique_ptr<ChannelDownloads> ChannelPrefetch::take(const ChannelSource& source) {
    const auto found = ahead_.find(source.folderName);
    if (found == ahead_.end())
        return nullptr;
    std::unique_ptr<ChannelDownloads> downloads = std::move(found->second);
    ahead_.erase(found);
    if (downloads->source() == source)
        return downloads;
    stale_.push_back(std::move(downloads));
    return nullptr;
}

} // namespace fv
