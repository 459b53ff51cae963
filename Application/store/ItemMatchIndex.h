#pragma once

#include "FeedItem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fv {

// Answers "which is the first known item that ItemsMatch this one" without comparing the item with every
// known item: a channel may hold tens of thousands of items, and every item of every refresh asks.
// The known items are grouped by which of title, link and date they have; within a group, a hash table
// keyed by the values of the fields that both sides have gives the group's first match, and the smallest
// index over the groups is the answer.
// The index refers to the list: the list must outlive it and stay unchanged. Not for concurrent use, since
// the tables are built on first need.
class ItemMatchIndex {
  public:
    explicit ItemMatchIndex(const FeedItemList& known);

    // The index in the known list of the first item that ItemsMatch item; none when no item matches.
    std::optional<std::size_t> firstMatch(const FeedItem& item);
    bool hasMatch(const FeedItem& item) { return firstMatch(item).has_value(); }

  private:
    // Values of title, link and date; only those of the compared fields are filled in.
    using Key = std::array<std::u16string_view, 3>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    using Table = std::unordered_map<Key, std::uint32_t, KeyHash>;
    static constexpr std::size_t kFieldSets = 8; // every subset of {title, link, date}

    struct Group {
        std::vector<std::uint32_t> members;                    // indexes into the known list, ascending
        std::array<std::unique_ptr<Table>, kFieldSets> tables; // by the set of compared fields
    };

    const Table& tableFor(Group& group, unsigned comparedFields);

    const FeedItemList& known_;
    std::array<Group, kFieldSets> groups_; // by the set of fields the known items have
};

} // namespace fv
