#pragma once

#include <string>
#include <string_view>

namespace fv {

// Appends feed text to an HTML page so that it stays text: & < > " and ' become character references, so a
// title cannot open a tag and a link address cannot leave its quoted attribute value.
void AppendHtmlEscaped(std::u16string& out, std::u16string_view text);

} // namespace fv
