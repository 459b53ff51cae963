#pragma once

#include <string>
#include <string_view>

namespace fv {

// The words of an item's description as a reader sees them, for the search index: tags are gone (each
// leaves a space, so that "a<br>b" stays two words), scripts and style sheets are dropped whole, and
// character references are decoded.
std::u16string SearchableText(std::u16string_view html);

} // namespace fv
