#pragma once

#include "DownloadPool.h"

#include <filesystem>
#include <map>
#include <memory>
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

// The downloads of one channel: its document and, while its folder has no favicon.ico, its site's icon,
// each into a temporary file of the folder until the refresh takes it in the channel's turn. Begun ahead
// of that turn they go to other temporary files than when begun in it, so that downloads begun ahead for
// a channel that changed meanwhile never meet the ones of its turn. Temporary files not taken are
// removed when the object goes, after the downloads have ended.
class ChannelDownloads {
  public:
    ChannelDownloads(DownloadPool& pool, ChannelSource source, DownloadPool::Urgency urgency);
    ~ChannelDownloads();
    ChannelDownloads(const ChannelDownloads&) = delete;
    ChannelDownloads& operator=(const ChannelDownloads&) = delete;

    const ChannelSource& source() const { return source_; }

    // Waits for the document. A new one becomes channel.xml and its validators (channel.http) are kept;
    // one not modified leaves the stored channel.xml to be read again; a server that asks to come back
    // later has the time it asks for kept. The outcome either way.
    DownloadOutcome takeDocument();
    // Waits for the icon and stores it as favicon.ico when it came; when none was begun (the folder had
    // its icon then), fetches it now.
    DownloadOutcome takeIcon();

  private:
    DownloadPool& pool_;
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
    void start(DownloadPool& pool, ChannelSource source);
    // The downloads begun for source, taken out; null when none were begun for exactly that source (any
    // begun for the same folder with another address or credentials are put aside until the end).
    std::unique_ptr<ChannelDownloads> take(const ChannelSource& source);

  private:
    std::map<std::u16string, std::unique_ptr<ChannelDownloads>> ahead_;
    std::vector<std::unique_ptr<ChannelDownloads>> stale_;
};

} // namespace fv
