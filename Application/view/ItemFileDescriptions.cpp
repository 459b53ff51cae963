/*
 * Locks the channel folder before opening the file, provided lock_ is declared first as it is, and
 * reads through one handle.
 */
#include "ItemFileDescriptions.h"

#include "store/ChannelLock.h"
#include "store/ItemFiles.h"

namespace fv {

ItemFileDescriptions::ItemFileDescriptions(const std::filesystem::path& itemsInfo)
    : lock_(LockChannelFolder(itemsInfo.parent_path())), file_(OpenFile(itemsInfo, "rb")) {}

std::optional<std::u16string> ItemFileDescriptions::operator()(std::int32_t offset) const {
    return ReadItemDescription(file_.get(), offset);
}

} // namespace fv
