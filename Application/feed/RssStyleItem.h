#pragma once

#include "DocumentReading.h"

#include <cstddef>

namespace fv {

// What tells an RSS 2.0 item from an RDF item; everything else about reading them is the same.
struct RssStyleItemRules {
    bool acceptsPubDate;         // "<pubDate>" is a date element
    bool linkInDocumentEncoding; // the link is decoded by the document's encoding, not taken as it stands
    std::size_t titleCutAbove;   // a title made from the description is cut when longer than this
};

// Reads one item whose "<item>" tag was just read, up to its "</item>", into new_items.dt. False when the
// item cannot be read whole or the refresh is cancelled; the item's record is then removed again.
bool ReadRssStyleItem(DocumentReading& document, const RssStyleItemRules& rules);

} // namespace fv
