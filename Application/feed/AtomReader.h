#pragma once

#include "FeedReading.h"

#include <filesystem>
#include <string_view>

namespace fv {

// Writes the entries of an Atom 0.3 or 1.0 document that its channel folder (the document's folder) does
// not know yet into new_items.dt there.
ReadOutcome ReadAtomDocument(const std::filesystem::path& documentPath, FeedReading& reading);

// The feed element, also with a namespace prefix (<atom:feed xmlns:atom="...">).
bool IsAtomRootTag(std::string_view tagText);

} // namespace fv
