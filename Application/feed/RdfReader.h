#pragma once

#include "FeedReading.h"

#include <filesystem>
#include <string_view>

namespace fv {

// Writes the items of an RSS 1.0 (RDF) document that its channel folder (the document's folder) does not
// know yet into new_items.dt there. The document needs a channel element and at least one item.
ReadOutcome ReadRdfDocument(const std::filesystem::path& documentPath, FeedReading& reading);

bool IsRdfRootTag(std::string_view tagText);

} // namespace fv
