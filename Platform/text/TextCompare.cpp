/*
 * Compares text with ASCII letters folded to one case, searches it exactly, and cuts it into
 * words. Both CompareNoCase overloads run through one template and StartsWithNoCase builds on the
 * UTF-16 one, while FindText does no folding. No state is kept here: the position of NextTextWord
 * lives in the caller's index, which moves past each word.
 */
#include "text/TextCompare.h"

#include <algorithm>

namespace fv {
namespace {

constexpr unsigned foldAsciiLetter(unsigned unit) {
    return unit >= 'a' && unit <= 'z' ? unit - ('a' - 'A') : unit;
}

// Unsigned makes byte 0xE9 count as 233 whether or not char is signed.
template <typename Unit, typename Unsigned>
int compareFolded(std::basic_string_view<Unit> a, std::basic_string_view<Unit> b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned left = foldAsciiLetter(static_cast<Unsigned>(a[i]));
        const unsigned right = foldAsciiLetter(static_cast<Unsigned>(b[i]));
        if (left != right)
            return left < right ? -1 : 1;
    }
    // The texts agree up to the shorter length, so the shorter sorts first: "ab" before "ABC".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

constexpr bool isWordEndMark(char16_t c) {
    return c == u'.' || c == u',' || c == u'!' || c == u'?' || c == u';' || c == u':';
}

} // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    return compareFolded<char16_t, char16_t>(a, b);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    return compareFolded<char, unsigned char>(a, b);
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The result is the end of the match, so it can serve as the next from: "<b>" in "<b>x" gives 3. A
// negative from counts as 0, and an empty pattern matches at once without advancing.
int FindText(std::u16string_view text, int from, std::u16string_view pattern) {
    const std::size_t start = from < 0 ? 0 : static_cast<std::size_t>(from);
    if (start > text.size())
        return -1;
    const std::size_t found = text.find(pattern, start);
    return found == std::u16string_view::npos ? -1 : static_cast<int>(found + pattern.size());
}

bool NextTextWord(std::u16string_view text, std::size_t& index, std::size_t maxLength,
                  std::u16string_view& word) {
    if (index >= text.size())
        return false;
    // A word always takes at least one character, so a caller looping over the words always ends.
    const std::size_t limit = std::min(std::max<std::size_t>(maxLength, 1), text.size() - index);
    const std::size_t start = index;
    std::size_t end = start;
    if (text[start] == u' ') {
        while (end - start < limit && text[end] == u' ')
            ++end;
    } else {
        while (end - start < limit) {
            const char16_t c = text[end];
            // An "&" ends a word but may also begin one, so "a&amp;b" gives "a", "&amp;" and "b".
            if (c == u' ' || (c == u'&' && end > start))
                break;
            ++end;
            if (isWordEndMark(c))
                break;
        }
    }
    word = text.substr(start, end - start);
    index = end;
    return true;
}

} // namespace fv
