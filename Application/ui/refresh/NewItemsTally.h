#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace fv::ui {

// The new items a refresh brought, channel by channel, for the desktop notification that tells of a
// refresh nobody watched: an automatic one, or any while the window is hidden or minimised.
class NewItemsTally {
  public:
    // A new run starts: what an earlier run brought is forgotten.
    void begin(bool automatic);
    // The channel, named by its title (or address), got count new items.
    void add(const std::u16string& title, std::int32_t count);
    bool empty() const { return channels_.empty(); }
    // Nobody asked for an automatic run: it is never watched.
    bool automatic() const { return automatic_; }

    // "12 new items in 4 channels".
    QString summary() const;
    // The three channels with the most new items, in the order they were refreshed where they brought
    // as many: "News (6), Blog (3), Tech (2) and 1 more".
    QString body() const;

  private:
    struct Channel {
        QString title;
        std::int32_t count;
    };

    std::vector<Channel> channels_;
    bool automatic_ = false;
};

} // namespace fv::ui
