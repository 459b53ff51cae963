/*
 * Holds the tree's icons in one list: two fixed pictures, then one for each channel in catalogue
 * order. Lookup is purely by position, so rebuild has to run again after channels are added,
 * removed or reordered.
 */
#include "ChannelIcons.h"

#include "IconPicture.h"
#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/StorageLocation.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>

namespace fv::ui {

ChannelIcons::ChannelIcons(const DisplayMetrics& metrics) : metrics_(metrics) {
    images_.push_back(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    images_.push_back(QIcon(QStringLiteral(":/res/channel.svg")));
}

QSize ChannelIcons::size() const {
    return {Scale(metrics_, 16), Scale(metrics_, 17)};
}

void ChannelIcons::rebuild(const ChannelCatalogue& catalogue) {
    // Drops the previous channel icons and keeps the two that the constructor put in.
    images_.resize(2);
    const std::u16string content = GetContentLocation();
    CatalogueLock lock(catalogue.structureLock);
    for (const ChannelRecord& channel : catalogue.channels) {
        const auto favicon = ChannelItemsPath(content, channel.folderName).parent_path() / "favicon.ico";
        const QImage picture = LoadIconPicture(favicon, Scale(metrics_, 16), Scale(metrics_, 17));
        // A channel without a usable icon still gets an entry; skipping it would shift the icons
        // of all later channels.
        images_.push_back(picture.isNull() ? images_[1] : QIcon(QPixmap::fromImage(picture)));
    }
}

const QIcon& ChannelIcons::channel(int index) const {
    // Only an image that exists: index + 2 must be below the number of images.
    if (index < 0 || index + 2 >= count())
        return images_[1];
    return images_[static_cast<std::size_t>(index) + 2];
}

} // namespace fv::ui
