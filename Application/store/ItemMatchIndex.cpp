#include "ItemMatchIndex.h"

#include <algorithm>
#include <string_view>

namespace fv {

namespace {

constexpr unsigned kTitle = 1;
constexpr unsigned kLink = 2;
constexpr unsigned kDate = 4;

unsigned FieldsPresent(const FeedItem& item) {
    return (item.title ? kTitle : 0) | (item.link ? kLink : 0) | (item.date ? kDate : 0);
}

// The hash of the values of the named fields, which the item has. Equal values give equal hashes; the
// source tells a real match from a collision.
std::uint32_t KeyHash(const FeedItem& item, unsigned fields) {
    std::uint64_t hash = fields;
    const auto mix = [&hash](const std::u16string& value) {
        hash = (hash ^ std::hash<std::u16string_view>{}(value)) * 0x9E3779B97F4A7C15ULL;
    };
    if (fields & kTitle)
        mix(*item.title);
    if (fields & kLink)
        mix(*item.link);
    if (fields & kDate)
        mix(*item.date);
    return static_cast<std::uint32_t>(hash >> 32);
}

} // namespace

// One walk over the known items builds, for each group, the table of all the fields its items have: the
// one asked for when the document's items have the same fields as the known ones, as they mostly do.
ItemMatchIndex::ItemMatchIndex(std::unique_ptr<KnownItemSource> source) : source_(std::move(source)) {
    if (!source_)
        return;
    source_->forEach([this](std::uint32_t position, const FeedItem& item) {
        const unsigned fields = FieldsPresent(item);
        Group& group = groups_[fields];
        if (!group.firstPosition)
            group.firstPosition = position;
        if (fields != 0) {
            std::optional<Table>& table = group.tables[fields];
            if (!table)
                table.emplace();
            table->push_back({KeyHash(item, fields), position});
        }
    });
    for (Group& group : groups_) {
        for (std::optional<Table>& table : group.tables) {
            if (table)
                std::sort(table->begin(), table->end());
        }
    }
}

const ItemMatchIndex::Table& ItemMatchIndex::tableFor(unsigned groupFields, unsigned comparedFields) {
    std::optional<Table>& table = groups_[groupFields].tables[comparedFields];
    if (!table) {
        table.emplace();
        source_->forEach([&](std::uint32_t position, const FeedItem& item) {
            if (FieldsPresent(item) == groupFields)
                table->push_back({KeyHash(item, comparedFields), position});
        });
        std::sort(table->begin(), table->end());
    }
    return *table;
}

std::optional<std::size_t> ItemMatchIndex::firstMatch(const FeedItem& item) {
    const unsigned itemFields = FieldsPresent(item);
    std::optional<std::uint32_t> first;
    for (unsigned groupFields = 0; groupFields < kFieldSets; ++groupFields) {
        const Group& group = groups_[groupFields];
        if (!group.firstPosition || (first && *group.firstPosition >= *first))
            continue;
        // A field missing on either side does not decide, so only the fields both have are compared;
        // with none to compare, the group's first item matches.
        const unsigned compared = groupFields & itemFields;
        if (compared == 0) {
            first = group.firstPosition;
            continue;
        }
        const Table& table = tableFor(groupFields, compared);
        const std::uint32_t hash = KeyHash(item, compared);
        for (auto candidate = std::lower_bound(table.begin(), table.end(), Entry{hash, 0});
             candidate != table.end() && candidate->hash == hash && (!first || candidate->position < *first);
             ++candidate) {
            if (source_->matches(candidate->position, item)) {
                first = candidate->position;
                break;
            }
        }
    }
    return first;
}

} // namespace fv
