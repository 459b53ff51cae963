#pragma once

#include "store/DisplayMetrics.h"

#include <QIcon>
#include <string>
#include <optional>
#include <vector>

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

// The pictures of the channel tree: image 0 the group, image 1 the default channel, image i + 2 the site
// icon of channel i (its favicon.ico at the tree's icon size, or the default when the file is missing,
// damaged or has no entry of that width). A rebuild notes where each channel's file lies; a site icon is
// read from disk when it is first asked for, so that a long list costs only the icons it shows.
class ChannelIcons {
  public:
    explicit ChannelIcons(const DisplayMetrics& metrics);

    void rebuild(const ChannelCatalogue& catalogue);

    int count() const { return static_cast<int>(folders_.size()) + 2; }
    const QIcon& group() const { return group_; }
    const QIcon& defaultChannel() const { return defaultChannel_; }
    // The icon of channel i; the default one for an index the list has no image for.
    const QIcon& channel(int index) const;
    QSize size() const;

  private:
    DisplayMetrics metrics_;
    QIcon group_;
    QIcon defaultChannel_;
    std::u16string content_;
    std::vector<std::u16string> folders_; // of channel i, as the catalogue held it at the last rebuild
    mutable std::vector<std::optional<QIcon>> loaded_;
};

} // namespace fv::ui
