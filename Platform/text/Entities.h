#pragma once

#include "text/FeedEncoding.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// Decodes character entities and unwraps CDATA sections of a feed's element text in place: XML's five
// names and numeric references, also doubly escaped ("&amp;lt;" gives "<", as feeds escape markup
// twice); any other name stays as written. The output is never longer than the input.
void DecodeEntities(std::u16string& text, FeedEncoding encoding);

// Decodes the references of an attribute value exactly once: XML's five names and numeric
// references; anything else, an unknown name or an "&" without ";", stays as written. So "&amp;lt;"
// gives "&lt;" and "?a=1&b=2;c=3" stays as it is.
void DecodeCharacterReferences(std::u16string& text);

// The one walk over "&name;" references that decodes them once: each "&" followed within longestName
// units by ";" is looked up by the name between them, and replaced by the code point found; an unknown
// name and an "&" without ";" stay as written.
void ReplaceCharacterReferences(std::u16string& text, std::size_t longestName,
                                const std::function<std::optional<std::uint32_t>(std::u16string_view)>& lookup);

} // namespace fv
