#pragma once

#include "text/FeedEncoding.h"

#include <string>

namespace fv {

// Decodes character entities and unwraps CDATA sections of an element text in place. The output is
// never longer than the input.
void DecodeEntities(std::u16string& text, FeedEncoding encoding);

} // namespace fv
