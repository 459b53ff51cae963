#pragma once

#include "FeedScanner.h"
#include "text/FeedEncoding.h"

#include <functional>
#include <string>
#include <string_view>

namespace fv {

// Reads tags up to the root tag that isRoot recognises, which it leaves in rootTag. The first XML
// declaration before it sets encoding (which keeps its value for a declaration that names no encoding
// that can be read); a document without one is UTF-8, as XML has it; a byte-order mark decides over
// both. False when the document ends first, or when cancelled, asked after every tag, says so.
bool SkipToRootTag(FeedScanner& scanner, bool (*isRoot)(std::string_view tagText), FeedEncoding& encoding,
                   std::string& rootTag, const std::function<bool()>& cancelled = {});

} // namespace fv
