/*
 * Gathers one refresh's counts per channel and words them for a notification. begin() empties the
 * tally, add() appends in refresh order, and summary() and body() read it without changing it.
 */
#include "NewItemsTally.h"

#include "ui/common/StringTable.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <numeric>

namespace fv::ui {
namespace {

constexpr std::size_t kNamedChannels = 3;

} // namespace

void NewItemsTally::begin(bool automatic) {
    channels_.clear();
    automatic_ = automatic;
}

// Counts of zero or less are dropped, so empty() stays true when a run brought nothing.
void NewItemsTally::add(const std::u16string& title, std::int32_t count) {
    if (count > 0)
        channels_.push_back({QString::fromStdU16String(title), count});
}

QString NewItemsTally::summary() const {
    // Summed as long long, since several 32-bit counts could overflow an int.
    const long long items = std::accumulate(channels_.begin(), channels_.end(), 0LL,
                                            [](long long sum, const Channel& channel) { return sum + channel.count; });
    if (channels_.size() > 1)
        return text(Text::NewItemsInChannels).arg(items).arg(channels_.size());
    return text(items == 1 ? Text::NewItemInOneChannel : Text::NewItemsInOneChannel).arg(items);
}

QString NewItemsTally::body() const {
    // Sorts a copy, leaving channels_ in refresh order; the stable sort keeps that order among
    // equal counts.
    std::vector<Channel> named = channels_;
    std::stable_sort(named.begin(), named.end(),
                     [](const Channel& a, const Channel& b) { return a.count > b.count; });
    QStringList parts;
    for (std::size_t i = 0; i < named.size() && i < kNamedChannels; ++i)
        parts << QStringLiteral("%1 (%2)").arg(named[i].title).arg(named[i].count);
    QString body = parts.join(QStringLiteral(", "));
    // With five channels, three are named and the added text gets 2.
    if (named.size() > kNamedChannels)
        body += text(Text::MoreChannelsWithNewItems).arg(named.size() - kNamedChannels);
    return body;
}

} // namespace fv::ui
