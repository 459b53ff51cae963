#include "ItemMatchIndex.h"

#include <functional>

namespace fv {

namespace {

constexpr unsigned kTitle = 1;
constexpr unsigned kLink = 2;
constexpr unsigned kDate = 4;

unsigned FieldsPresent(const FeedItem& item) {
    return (item.title ? kTitle : 0) | (item.link ? kLink : 0) | (item.date ? kDate : 0);
}

std::array<std::u16string_view, 3> KeyOf(const FeedItem& item, unsigned fields) {
    std::array<std::u16string_view, 3> key;
    if (fields & kTitle)
        key[0] = *item.title;
    if (fields & kLink)
        key[1] = *item.link;
    if (fields & kDate)
        key[2] = *item.date;
    return key;
}

} // namespace

std::size_t ItemMatchIndex::KeyHash::operator()(const Key& key) const {
    std::size_t hash = 0;
    for (const auto& value : key)
        hash = hash * 0x9E3779B97F4A7C15ULL + std::hash<std::u16string_view>{}(value);
    return hash;
}

ItemMatchIndex::ItemMatchIndex(const FeedItemList& known) : known_(known) {
    for (std::size_t i = 0; i < known.size(); ++i)
        groups_[FieldsPresent(known[i])].members.push_back(static_cast<std::uint32_t>(i));
}

const ItemMatchIndex::Table& ItemMatchIndex::tableFor(Group& group, unsigned comparedFields) {
    auto& table = group.tables[comparedFields];
    if (!table) {
        table = std::make_unique<Table>();
        table->reserve(group.members.size());
        // Members are visited in ascending order and emplace keeps the first entry of a key, so each key
        // maps to the first item of the group that has those values.
        for (std::uint32_t index : group.members)
            table->emplace(KeyOf(known_[index], comparedFields), index);
    }
    return *table;
}

std::optional<std::size_t> ItemMatchIndex::firstMatch(const FeedItem& item) {
    const unsigned itemFields = FieldsPresent(item);
    std::optional<std::size_t> first;
    for (unsigned groupFields = 0; groupFields < kFieldSets; ++groupFields) {
        Group& group = groups_[groupFields];
        if (group.members.empty() || (first && group.members.front() >= *first))
            continue;
        // A field missing on either side does not decide, so only the fields both have are compared.
        const unsigned compared = groupFields & itemFields;
        const Table& table = tableFor(group, compared);
        const auto found = table.find(KeyOf(item, compared));
        if (found != table.end() && (!first || found->second < *first))
            first = found->second;
    }
    return first;
}

} // namespace fv
