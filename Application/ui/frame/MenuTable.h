#pragma once

#include "ui/common/StringTable.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace fv::ui {

// One entry of a popup menu: a command with its label, a submenu (command 0, with entries), or a
// separator (command 0, no label).
struct MenuEntry {
    MenuEntry() = default;
    MenuEntry(std::uint16_t id, const char* text, std::vector<MenuEntry> entries = {})
        : command(id), label(text), submenu(std::move(entries)) {}

    std::uint16_t command = 0;
    const char* label = nullptr;
    std::vector<MenuEntry> submenu;
};

// A button of a soft-key bar, labelled from the string table: a popup menu (entries) or a plain command;
// command 0 is a separator.
struct SoftKey {
    std::uint16_t command = 0;
    Text label = Text::Title;
    std::vector<MenuEntry> popup;
};

// The normal bar ("Main", "View", "Tools"; the refresh button follows) and the bar of Manage Channels
// ("Menu", "Up", "Down").
const std::vector<SoftKey>& NormalBar();
const std::vector<SoftKey>& ManageChannelsBar();

// Whether the command's item carries a radio or check mark.
bool CarriesMark(std::uint16_t command);

// The position of the "Sort Channels" submenu in the "View" popup.
inline constexpr int kSortChannelsPosition = 6;

} // namespace fv::ui
