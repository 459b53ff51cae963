#pragma once

#include "FeedReading.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace fv {

// The formats of channel documents, by the reader that accepts them.
enum class FeedFormat : std::uint8_t { Rss, Rdf, Atom };

// What the readers made of a channel document: the format of the reader that accepted it, or why none
// did (the weightiest refusal of the readers: Cancelled, then WriteFailed, then Unreadable, then
// Incomplete, then NotItsFormat).
struct DocumentVerdict {
    std::optional<FeedFormat> format;
    ReadOutcome refusal = ReadOutcome::NotItsFormat; // Accepted when a reader accepted it

    bool accepted() const { return format.has_value(); }
};

// Tries the RSS, RDF and Atom readers in turn on a downloaded document, each with reading as given. When
// one accepts it, reading holds what that reader gave; otherwise reading is as given, except for the
// writeError of a WriteFailed, which ends the trying at once.
DocumentVerdict ReadChannelDocument(const std::filesystem::path& documentPath, FeedReading& reading);

} // namespace fv
