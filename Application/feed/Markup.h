#pragma once

#include <string>
#include <string_view>

namespace fv {

// Removes markup from a text in place: self-closing tags and <br> go, paired tags go with their closing
// tags while their content stays, anything unmatched stays as text.
void stripMarkup(std::u16string& text);

// Looks for "</" name optional-spaces ">" at or after from; start and end are the indexes of its "<"
// and ">". False when there is none.
bool findClosingTag(std::u16string_view text, std::size_t from, std::u16string_view name, int& start, int& end);

// Removes the characters first to last inclusive; nothing when either is negative or first is not
// below last.
void removeRange(std::u16string& text, int first, int last);

} // namespace fv
