#pragma once

#include "FuzzFolder.h"
#include "feed/FeedReading.h"
#include "store/ItemFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

// One input as a downloaded channel document: written as channel.xml into a folder that holds nothing
// else, then read by one reader with the settings of a fresh channel.
inline void ReadFuzzDocument(fv::ReadOutcome (*reader)(const std::filesystem::path&, fv::FeedReading&),
                             const std::uint8_t* data, std::size_t size) {
    FuzzFolder::remove(fv::itemfile::kNewItemsName);
    FuzzFolder::remove(fv::itemfile::kItemsInfoName);
    std::filesystem::path document = FuzzFolder::write("channel.xml", data, size);
    fv::FeedReading reading;
    reading.wantTitle = true;
    reader(document, reading);
}
