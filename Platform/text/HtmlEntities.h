#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fv {

// The character that HTML 4 names name ("eacute" without "&" and ";" gives U+00E9); none for a name
// HTML 4 does not have. Names are compared exactly: "Eacute" is another letter, "EACUTE" none.
std::optional<char16_t> HtmlNamedCharacter(std::u16string_view name);

// Decodes HTML 4's named character references of a plain text in place, once: "&eacute;" becomes "é",
// "&nbsp;" a no-break space. A name HTML 4 does not have, and an "&" without ";", stay as written
// ("?a=1&b=2;c=3", "AT&T"). For the texts that are shown as they are (titles), after the decoding of
// the document's own references; addresses keep XML's references only.
void DecodeHtmlNamedReferences(std::u16string& text);

} // namespace fv
