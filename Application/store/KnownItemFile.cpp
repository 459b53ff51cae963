#include "KnownItemFile.h"

#include "ChannelLock.h"
#include "FileHandle.h"
#include "ItemFileReader.h"
#include "ItemFiles.h"

#include <memory>
#include <utility>

namespace fv {

namespace {

// The file read when the index is made: a file renamed over it later (a merge, a compaction) leaves the
// open one as it was, and in-place changes touch only read marks, so every walk and every confirming
// read sees the items the index was built from.
class KnownItemFile final : public KnownItemSource {
  public:
    explicit KnownItemFile(FileHandle file) : file_(std::move(file)), confirming_(file_.get()) {}

    void forEach(const std::function<void(std::uint32_t, const FeedItem&)>& visit) override {
        ItemFileReader reader(file_.get());
        WalkItemRecords(reader, [&visit](FeedItem& entry) {
            visit(entry.recordOffset, entry);
            return true;
        });
    }

    // The items of a document mostly come in the order of the file, so the confirming reads move
    // forward through the reader's buffer.
    bool matches(std::uint32_t position, const FeedItem& item) override {
        FeedItem known;
        ReadItemRecord(confirming_, position, known);
        return ItemsMatch(known, item);
    }

  private:
    FileHandle file_;
    ItemFileReader confirming_;
};

} // namespace

ItemMatchIndex IndexItemFile(const std::filesystem::path& path) {
    const ChannelFilesLock lock(path.parent_path());
    FileHandle file = OpenFile(path, "rb");
    if (!file)
        return ItemMatchIndex(nullptr);
    return ItemMatchIndex(std::make_unique<KnownItemFile>(std::move(file)));
}

} // namespace fv
