#pragma once

#include "FeedItem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fv {

// The known items an ItemMatchIndex is built over, each known by its position: a number that grows from
// one item to the next (an index into a list, a record offset in an item file).
class KnownItemSource {
  public:
    virtual ~KnownItemSource() = default;

    // Calls visit for every known item, in order; the same items every time.
    virtual void forEach(const std::function<void(std::uint32_t position, const FeedItem& item)>& visit) = 0;
    // Whether the known item at position ItemsMatch item.
    virtual bool matches(std::uint32_t position, const FeedItem& item) = 0;
};

// Answers "which is the first known item that ItemsMatch this one" without comparing the item with every
// known item: a channel may hold hundreds of thousands of items, and every item of every refresh asks.
// The known items are grouped by which of title, link and date they have; within a group, a sorted table
// of 32-bit hashes of the values of the fields that both sides have gives the group's candidates, and
// the first candidate that really matches (the source compares the values) is the group's first match;
// the smallest position over the groups is the answer. The index keeps eight bytes per known item and
// none of their texts, so that it stays small whatever the size of the channel.
// Not for concurrent use, since tables beyond the first of each group are built on first need.
class ItemMatchIndex {
  public:
    // Over the items of a source; no source, no known items.
    explicit ItemMatchIndex(std::unique_ptr<KnownItemSource> source);

    // The position of the first known item that ItemsMatch item; none when no item matches.
    std::optional<std::size_t> firstMatch(const FeedItem& item);
    bool hasMatch(const FeedItem& item) { return firstMatch(item).has_value(); }

  private:
    struct Entry {
        std::uint32_t hash;
        std::uint32_t position;
        auto operator<=>(const Entry&) const = default;
    };
    using Table = std::vector<Entry>; // sorted by hash, then position
    static constexpr std::size_t kFieldSets = 8; // every subset of {title, link, date}

    struct Group {
        std::optional<std::uint32_t> firstPosition;
        std::array<std::optional<Table>, kFieldSets> tables; // by the set of compared fields
    };

    const Table& tableFor(unsigned groupFields, unsigned comparedFields);

    std::unique_ptr<KnownItemSource> source_;
    std::array<Group, kFieldSets> groups_; // by the set of fields the known items have
};

} // namespace fv
