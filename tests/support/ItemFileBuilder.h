/*
 * Encodes item files by hand and decodes them with the program's own loader, so a test can compare
 * TestItem values from both sides. The encoders nest: a file is a count followed by records, and a
 * record holds two flags, the text fields that are present and an end byte. ReadItems goes the
 * other way and returns the same type that WriteItemFile takes.
 */
#pragma once

#include "TempDir.h"
#include "store/FeedItem.h"
#include "store/ItemFiles.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Builds item files byte by byte, independently of the code under test, and reads them back through it.

struct TestItem {
    // An absent text writes no bytes, while an empty one writes its tag and a zero count; equality
    // tells the two apart.
    std::optional<std::u16string> title;
    std::optional<std::u16string> link;
    std::optional<std::u16string> date;
    std::optional<std::u16string> description;
    std::uint8_t readFlag = 0;
    std::uint8_t keepFlag = 0;

    bool operator==(const TestItem&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and prints items with it when a
// comparison fails.
inline void PrintTo(const TestItem& item, std::ostream* os) {
    auto show = [os](const char* name, const std::optional<std::u16string>& text) {
        *os << name << '=';
        if (text)
            *os << ::testing::PrintToString(*text);
        else
            *os << "none";
        *os << ' ';
    };
    show("title", item.title);
    show("link", item.link);
    show("date", item.date);
    show("description", item.description);
    *os << "read=" << int(item.readFlag) << " keep=" << int(item.keepFlag);
}

// Lowest byte first on any host: 258 gives 02 01 00 00. The shifts work on the unsigned value, so
// -1 gives FF FF FF FF.
inline std::string EncodeCount(std::int32_t count) {
    const auto value = static_cast<std::uint32_t>(count);
    return {char(value & 0xFF), char(value >> 8 & 0xFF), char(value >> 16 & 0xFF), char(value >> 24 & 0xFF)};
}

// The count is in UTF-16 units, not bytes: tag 1 with "Hi" gives 01 02 00 00 00 48 00 69 00.
inline std::string EncodeField(std::uint8_t tag, std::u16string_view text) {
    std::string bytes(1, char(tag));
    bytes += EncodeCount(static_cast<std::int32_t>(text.size()));
    for (char16_t unit : text) {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

inline std::string EncodeRecord(const TestItem& item) {
    // Both flags are written even when 0, each behind its own tag byte.
    std::string bytes = {0x09, 0x0D, char(item.readFlag), 0x0C, char(item.keepFlag)};
    if (item.title)
        bytes += EncodeField(1, *item.title);
    if (item.link)
        bytes += EncodeField(2, *item.link);
    if (item.date)
        bytes += EncodeField(5, *item.date);
    if (item.description)
        bytes += EncodeField(14, *item.description);
    return bytes + '\x0A';
}

// The count comes from the caller, not from items.size(), so a test can write a header that
// disagrees with its records.
inline std::string EncodeItemFile(std::int32_t count, const std::vector<TestItem>& items) {
    std::string bytes = EncodeCount(count);
    for (const auto& item : items)
        bytes += EncodeRecord(item);
    return bytes;
}

inline void WriteItemFile(const std::filesystem::path& path, std::int32_t count,
                          const std::vector<TestItem>& items) {
    WriteFileBytes(path, EncodeItemFile(count, items));
}

// The items of a file as the program sees them, descriptions included.
inline std::vector<TestItem> ReadItems(const std::filesystem::path& path) {
    fv::FeedItemList list;
    fv::LoadItemList(list, path);
    std::vector<TestItem> items;
    // A loaded entry carries only the offset of its description, so the text takes a second read
    // of the same file.
    for (const auto& entry : list)
        items.push_back({entry.title, entry.link, entry.date,
                         fv::ReadItemDescription(path, entry.descriptionOffset), entry.readFlag,
                         entry.keepFlag});
    return items;
}

inline TestItem Titled(std::u16string title, std::uint8_t readFlag = 0) {
    TestItem item;
    item.title = std::move(title);
    item.readFlag = readFlag;
    return item;
}
