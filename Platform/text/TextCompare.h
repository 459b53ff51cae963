#pragma once

#include <string>
#include <string_view>

namespace fv {

// Compares after folding the ASCII letters a-z to A-Z only; the first differing UTF-16 unit decides.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
// Whether text begins with prefix, compared as CompareNoCase does.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// Index just after the first occurrence of pattern at or after from, or -1.
int FindText(std::u16string_view text, int from, std::u16string_view pattern);

// The word tokenizer of entity decoding: a run of spaces, or characters up to a space, up to an "&"
// once the word is not empty, up to maxLength, or up to and including one of . , ! ? ; :
bool NextTextWord(std::u16string_view text, std::size_t& index, std::size_t maxLength, std::u16string_view& word);

} // namespace fv
