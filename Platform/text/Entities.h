#pragma once

#include "text/FeedEncoding.h"

#include <string>

namespace fv {

// Decodes character entities and unwraps CDATA sections of a feed's element text in place: XML's five
// names and numeric references, also doubly escaped ("&amp;lt;" gives "<", as feeds escape markup
// twice); any other name stays as written. The output is never longer than the input.
void DecodeEntities(std::u16string& text, FeedEncoding encoding);

// Decodes the references of an attribute value exactly once: XML's five names and numeric
// references; anything else, an unknown name or an "&" without ";", stays as written. So "&amp;lt;"
// gives "&lt;" and "?a=1&b=2;c=3" stays as it is.
void DecodeCharacterReferences(std::u16string& text);

} // namespace fv
