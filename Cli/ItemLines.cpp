/*
 * Prints the items of one item file to stdout, as tab-separated text or as JSON. The list is
 * loaded first; descriptions are read separately, for JSON alone, by each item's offset in the
 * same file.
 */
#include "ItemLines.h"

#include "JsonLine.h"
#include "PlainText.h"
#include "feed/FeedDate.h"
#include "store/ItemFiles.h"
#include "text/CodePages.h"

#include <cstdio>
#include <iostream>

namespace fv::cli {

void PrintItemLines(const std::filesystem::path& itemsInfo, bool json) {
    FeedItemList items;
    LoadItemList(items, itemsInfo);
    // If the file cannot be opened, the JSON lines are still printed, without descriptions.
    std::FILE* file = json ? std::fopen(itemsInfo.c_str(), "rb") : nullptr;
    for (FeedItem& item : items) {
        std::u16string display;
        const bool dated = item.date && FormatItemDate(*item.date, item.parsedDate, display);
        if (!json) {
            // PlainText turns tabs inside a text into spaces, so the separators stay unambiguous;
            // a missing title or link leaves its column empty.
            std::cout << (item.readFlag != 0 ? 1 : 0) << '\t' << PlainText(display) << '\t'
                      << PlainText(item.title.value_or(u"")) << '\t' << PlainText(item.link.value_or(u""))
                      << '\n';
            continue;
        }
        JsonLine line;
        if (item.title)
            line.add("title", *item.title);
        if (item.link)
            line.add("link", *item.link);
        if (item.date) {
            // The stored date is printed even when it cannot be formatted; only display_date is
            // then left out.
            line.add("date", *item.date);
            if (dated)
                line.add("display_date", display);
        }
        line.add("read", item.readFlag != 0 ? 1 : 0);
        if (file != nullptr) {
            if (auto description = ReadItemDescription(file, item.descriptionOffset))
                line.add("description", *description);
        }
        std::cout << line.str() << '\n';
    }
    if (file != nullptr)
        std::fclose(file);
}

} // namespace fv::cli
