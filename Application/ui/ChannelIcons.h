#pragma once

#include "store/DisplayMetrics.h"

#include <QIcon>
#include <vector>

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

// The pictures of the channel tree: image 0 the group, image 1 the default channel, image i + 2 the site
// icon of channel i (its favicon.ico at the tree's icon size, or the default when the file is missing,
// damaged or has no entry of that width). Built anew from disk at each rebuild.
class ChannelIcons {
  public:
    explicit ChannelIcons(const DisplayMetrics& metrics);

    void rebuild(const ChannelCatalogue& catalogue);

    int count() const { return static_cast<int>(images_.size()); }
    const QIcon& group() const { return images_[0]; }
    const QIcon& defaultChannel() const { return images_[1]; }
    // The icon of channel i; the default one for an index the list has no image for.
    const QIcon& channel(int index) const;
    QSize size() const;

  private:
    DisplayMetrics metrics_;
    std::vector<QIcon> images_;
};

} // namespace fv::ui
