#pragma once

#include "DownloadPool.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fv {

// What the downloads of a channel need of it.
struct ChannelSource {
    std::u16string folderName;
    std::filesystem::path folder; // the channel folder on the host
    std::u16string url;
    std::u16string user;
    std::u16string password;

    bool operator==(const ChannelSource&) const = default;
};

// The site icons of one run: channels of one site (the same icon address and credentials) share one
// download of its favicon.ico, which the first channel to take it stores and the others copy. Used by
// the run's thread only.
class SiteIcons {
  public:
    struct Key {
        std::u16string url;
        std::u16string user;
        std::u16string password;
        auto operator<=>(const Key&) const = default;
    };
    // Whether a channel already went for this icon in the run; claims it when none did.
    bool claim(const Key& key) { return !claimed_.insert(key).second; }
    // How the icon's download ended, and where a channel stored it when it came.
    void record(const Key& key, const DownloadOutcome& outcome, const std::filesystem::path& stored) {
        taken_[key] = {outcome, stored};
    }
    struct Taken {
        DownloadOutcome outcome;
        std::filesystem::path stored;
    };
    // The icon as a channel took it; null while none has.
    const Taken* taken(const Key& key) const {
        const auto found = taken_.find(key);
        return found == taken_.end() ? nullptr : &found->second;
    }

  private:
    std::set<Key> claimed_;
    std::map<Key, Taken> taken_;
};

// The downloads of one channel: its document and, while its folder has no favicon.ico, its site's icon,
// each into a temporary file of the folder until the refresh takes it in the channel's turn. Begun ahead
// of that turn they go to other temporary files than when begun in it, so that downloads begun ahead for
// a channel that changed meanwhile never meet the ones of its turn. The icon is begun only for the first
// channel of its site in the run. Temporary files not taken are removed when the object goes, after the
// downloads have ended.
class ChannelDownloads {
  public:
    ChannelDownloads(DownloadPool& pool, SiteIcons& icons, ChannelSource source, DownloadPool::Urgency urgency);
    ~ChannelDownloads();
    ChannelDownloads(const ChannelDownloads&) = delete;
    ChannelDownloads& operator=(const ChannelDownloads&) = delete;

    const ChannelSource& source() const { return source_; }

    // Waits for the document. A new one becomes channel.xml and its validators (channel.http) are kept;
    // one not modified leaves the stored channel.xml to be read again; a server that asks to come back
    // later has the time it asks for kept. The outcome either way.
    DownloadOutcome takeDocument();
    // Waits for the icon and stores it as favicon.ico when it came. When none was begun for the channel,
    // takes a copy of the one an earlier channel of the site stored in the run (or how its download
    // failed), else fetches it now.
    DownloadOutcome takeIcon();

  private:
    SiteIcons::Key iconKey() const;
    // Puts a copy of the icon another channel stored in place of this channel's favicon.ico.
    DownloadOutcome copyIcon(const std::filesystem::path& stored);

    DownloadPool& pool_;
    SiteIcons& icons_;
    ChannelSource source_;
    std::filesystem::path documentTemporary_;
    std::filesystem::path iconTemporary_;
    std::shared_ptr<PendingDownload> document_;
    std::shared_ptr<PendingDownload> icon_;
};

// The downloads begun ahead for the channels after the one being read, by channel folder.
class ChannelPrefetch {
  public:
    bool has(const std::u16string& folderName) const { return ahead_.count(folderName) != 0; }
    std::size_t size() const { return ahead_.size(); }
    void start(DownloadPool& pool, SiteIcons& icons, ChannelSource source);
    // The downloads begun for source, taken out; null when none were begun for exactly that source (any
    // begun for the same folder with another address or credentials are put aside until the end).
    std::unique_ptr<ChannelDownloads> take(const ChannelSource& source);

  private:
    std::map<std::u16string, std::unique_ptr<ChannelDownloads>> ahead_;
    std::vector<std::unique_ptr<ChannelDownloads>> stale_;
};

} // namespace fv
