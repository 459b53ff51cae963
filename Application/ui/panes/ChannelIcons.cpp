/*
 * Serves the tree's pictures from a cache per channel: rebuild copies the folder names under the
 * structure lock and empties the cache, and channel() later fills one entry from disk without
 * needing the catalogue.
 */
#include "ChannelIcons.h"

#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/StorageLocation.h"
#include "ui/common/IconPicture.h"

#include <QImage>
#include <QPixmap>

namespace fv::ui {

ChannelIcons::ChannelIcons(const DisplayMetrics& metrics)
    : metrics_(metrics), group_(QStringLiteral(":/res/group.svg")),
      defaultChannel_(QStringLiteral(":/res/channel.svg")) {}

QSize ChannelIcons::size() const {
    return {Scale(metrics_, 16), Scale(metrics_, 17)};
}

void ChannelIcons::rebuild(const ChannelCatalogue& catalogue) {
    content_ = GetContentLocation();
    folders_.clear();
    CatalogueLock lock(catalogue.structureLock);
    for (const ChannelRecord& channel : catalogue.channels)
        folders_.push_back(channel.folderName);
    loaded_.assign(folders_.size(), std::nullopt);
}

const QIcon& ChannelIcons::channel(int index) const {
    if (index < 0 || index >= static_cast<int>(folders_.size()))
        return defaultChannel_;
    const auto position = static_cast<std::size_t>(index);
    std::optional<QIcon>& icon = loaded_[position];
    // A failed load stores the default icon too, so the file is not tried again before the next
    // rebuild. The returned reference lasts until then, as rebuild reassigns the entries.
    if (!icon) {
        const auto favicon = ChannelItemsPath(content_, folders_[position]).parent_path() / "favicon.ico";
        const QImage picture = LoadIconPicture(favicon, Scale(metrics_, 16), Scale(metrics_, 17));
        icon = picture.isNull() ? defaultChannel_ : QIcon(QPixmap::fromImage(picture));
    }
    return *icon;
}

} // namespace fv::ui
