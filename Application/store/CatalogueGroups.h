#pragma once

#include "CatalogueIndexes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fv {

struct ChannelCatalogue;

// Inserts a group at position (0 to the group count) with the smallest id from 1 up that no group has.
void AddGroup(ChannelCatalogue& catalogue, std::int32_t position, std::u16string_view name);

// Replaces the name of the group at position, cut to the field; nothing for an invalid position.
void RenameGroup(ChannelCatalogue& catalogue, std::int32_t position, std::u16string_view name);

// Deletes the group at position with every channel it holds, their folders included.
void DeleteGroup(ChannelCatalogue& catalogue, std::int32_t position);

// Walks the groups in order: restart begins at the first. False after the last.
bool NextGroup(ChannelCatalogue& catalogue, std::u16string& name, std::int32_t& id, bool restart);

// The id of the first group of exactly this name, adding the group at the end when there is none.
std::int32_t FindOrAddGroup(ChannelCatalogue& catalogue, std::u16string_view name);

// The position of the group with this id, or kNoGroup.
std::int32_t GroupIndexOfId(const ChannelCatalogue& catalogue, std::int32_t id);

// The id of the group at position; 0 (no group) for a position out of range.
std::int32_t GroupIdAt(const ChannelCatalogue& catalogue, std::int32_t position);

// Moves the group at from to stand directly before the group now at to (to the end when to is the group
// count) and saves the groups. The result is its new position.
std::int32_t MoveGroup(ChannelCatalogue& catalogue, std::int32_t from, std::int32_t to);

} // namespace fv
