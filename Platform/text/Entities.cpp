#include "text/Entities.h"

#include "text/TextCompare.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fv {
namespace {

constexpr std::size_t kMaxWordLength = 500;
constexpr std::u16string_view kCdataStart = u"<![CDATA[";
constexpr std::u16string_view kCdataEnd = u"]]>";
constexpr std::uint32_t kReplacementCodePoint = 0xFFFD;
constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

// The index of the next occurrence at or after from, or the size of the text when there is none.
std::size_t findFrom(std::u16string_view text, std::u16string_view pattern, std::size_t from) {
    const std::size_t found = text.find(pattern, from);
    return found == std::u16string_view::npos ? text.size() : found;
}

// The index of the first "&" or "<!" at or after from, or the size of the text when there is none. Every
// description of a feed passes through here, so eight characters are tested at a time where the
// processor allows.
std::size_t findAmpersandOrMarkup(std::u16string_view text, std::size_t from) {
    const char16_t* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = from;
    for (;;) {
#if defined(__SSE2__)
        const __m128i ampersand = _mm_set1_epi16(u'&');
        const __m128i lessThan = _mm_set1_epi16(u'<');
        while (i + 8 <= size) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i hits =
                _mm_or_si128(_mm_cmpeq_epi16(units, ampersand), _mm_cmpeq_epi16(units, lessThan));
            // Two bits per unit: the lowest set bit tells the first hit.
            if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0) {
                i += static_cast<std::size_t>(std::countr_zero(mask)) / 2;
                break;
            }
            i += 8;
        }
#endif
        while (i < size && data[i] != u'&' && data[i] != u'<')
            ++i;
        if (i >= size)
            return size;
        if (data[i] == u'&' || (i + 1 < size && data[i + 1] == u'!'))
            return i;
        ++i;
    }
}

int digitValue(char16_t c, unsigned base) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads a non-empty run of digits; values past the last code point stop growing so they cannot wrap.
bool parseNumber(std::u16string_view digits, unsigned base, std::uint32_t& value) {
    if (digits.empty())
        return false;
    value = 0;
    for (const char16_t c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return false;
        if (value <= kLastCodePoint)
            value = value * base + static_cast<std::uint32_t>(digit);
    }
    return true;
}

struct Entity {
    bool known = false;          // an unknown name stays in the text as written
    std::uint32_t codePoint = 0; // 0 adds nothing
    bool decimalReference = false;
};

// The entity of one of the five names of XML; not known for any other name. Escaped markup in feeds
// makes these the most frequent words of a description, so the name is told by its length and letters
// rather than compared with each in turn.
Entity decodeXmlName(std::u16string_view name) {
    switch (name.size()) {
    case 2:
        if (name[1] == u't' && (name[0] == u'l' || name[0] == u'g'))
            return {true, name[0] == u'l' ? std::uint32_t{u'<'} : std::uint32_t{u'>'}};
        break;
    case 3:
        if (name[0] == u'a' && name[1] == u'm' && name[2] == u'p')
            return {true, u'&'};
        break;
    case 4:
        if (name[0] == u'q' && name[1] == u'u' && name[2] == u'o' && name[3] == u't')
            return {true, u'"'};
        if (name[0] == u'a' && name[1] == u'p' && name[2] == u'o' && name[3] == u's')
            return {true, u'\''};
        break;
    default:
        break;
    }
    return {};
}

// Whether a word that starts with c may be an entity: an "&", a number's "#" or the first letter of one
// of XML's names.
bool mayStartEntityWord(char16_t c) {
    return c == u'&' || c == u'#' || c == u'l' || c == u'g' || c == u'a' || c == u'q';
}

// Letters, digits and "#", looked up rather than compared range by range: every character of every
// entity passes here.
constexpr std::array<bool, 128> kNameCharacters = [] {
    std::array<bool, 128> table{};
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<std::size_t>(c)] = table[static_cast<std::size_t>(c - 'a' + 'A')] = true;
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    table['#'] = true;
    return table;
}();

bool isNameCharacter(char16_t c) {
    return c < kNameCharacters.size() && kNameCharacters[c];
}

// The length of the word at start when it is a short name of letters, digits and "#" ending in ";", with
// or without an "&" before it: the words of escaped markup ("&lt;", "&#8220;", "amp;" within a run).
// NextTextWord cuts such a word the same way, since none of its characters ends a word before the ";";
// 0 for any other word, which NextTextWord then cuts.
std::size_t shortEntityWordLength(std::u16string_view text, std::size_t start) {
    constexpr std::size_t kLongestShortName = 10;
    std::size_t end = start + (text[start] == u'&' ? 1 : 0);
    const std::size_t limit = std::min(text.size(), end + kLongestShortName);
    while (end < limit && isNameCharacter(text[end]))
        ++end;
    return end < text.size() && text[end] == u';' ? end + 1 - start : 0;
}

// name is the entity without its "&" and ";".
inline Entity decodeName(std::u16string_view name, FeedEncoding encoding) {
    if (name.empty() || name[0] != u'#')
        return decodeXmlName(name);
    std::uint32_t value = 0;
    if (name.size() >= 2 && (name[1] == u'x' || name[1] == u'X')) {
        if (!parseNumber(name.substr(2), 16, value))
            return {};
        return {true, value};
    }
    if (parseNumber(name.substr(1), 10, value)) {
        // Windows-1251 documents write the ellipsis as its byte in that code page; every other
        // reference means the Unicode character of its number.
        if (encoding == FeedEncoding::Windows1251 && value == 133)
            value = 0x2026;
        return {true, value, true};
    }
    return {};
}

// Writes the units of a code point at out and gives their count: a character beyond U+FFFF becomes a
// surrogate pair; a value that is no character becomes U+FFFD rather than some unrelated character cut
// from its low bits; 0 writes nothing.
std::size_t writeCodePoint(std::uint32_t codePoint, char16_t* out) {
    if (codePoint == 0)
        return 0;
    if (codePoint > kLastCodePoint || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = kReplacementCodePoint;
    if (codePoint < 0x10000) {
        out[0] = static_cast<char16_t>(codePoint);
        return 1;
    }
    codePoint -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    return 2;
}

void appendCodePoint(std::uint32_t codePoint, std::u16string& out) {
    char16_t units[2];
    out.append(units, writeCodePoint(codePoint, units));
}

} // namespace

// The decoding works in the text's own buffer: text[0, out) is the finished output and text[index, size)
// the rest still to read. A word never decodes to more units than it has, so the output never catches
// up with the input, and no description is copied to a second string.
void DecodeEntities(std::u16string& text, FeedEncoding encoding) {
    const std::u16string_view source = text;
    std::size_t nextSpecial = findAmpersandOrMarkup(source, 0);
    // Most element texts hold neither an entity nor a CDATA section and are left as they are.
    if (nextSpecial == source.size())
        return;
    char16_t* const data = text.data();
    // Moves the units of source[from, from + count) to the output.
    std::size_t out = 0;
    const auto keep = [data, &out](std::size_t from, std::size_t count) {
        // Between two entities of escaped markup stand a few characters: a call to move them costs more
        // than the move.
        if (count <= 8) {
            for (std::size_t i = 0; i < count; ++i)
                data[out + i] = data[from + i];
        } else if (from != out) {
            std::char_traits<char16_t>::move(data + out, data + from, count);
        }
        out += count;
    };
    std::size_t index = 0;
    std::u16string_view word;
    // An entity run: the words that follow an "&" word while each is an entity name ending in ";".
    bool inRun = false;
    bool previousWasAmpersand = false;
    while (index < source.size()) {
        if (!inRun) {
            if (nextSpecial < index)
                nextSpecial = findAmpersandOrMarkup(source, index);
            // Outside a run only an "&" or a "<!" changes anything, and an "&" always starts a word, so
            // the text up to the next "&" is kept whole unless a "<!" comes first; from there the text
            // goes word by word, since whether a "<!" starts a word depends on the words before it.
            if (nextSpecial == source.size() || source[nextSpecial] == u'&') {
                keep(index, nextSpecial - index);
                index = nextSpecial;
                if (index == source.size())
                    break;
            }
        }
        // Within a run, a word that cannot begin an entity name ends the run as it stands, and the text
        // from it on goes as outside a run; but for a "<", since a run keeps a "<![CDATA[" as written.
        if (inRun && !mayStartEntityWord(source[index]) && source[index] != u'<') {
            inRun = false;
            continue;
        }
        const std::size_t wordStart = index;
        if (const std::size_t length = shortEntityWordLength(source, index)) {
            word = source.substr(index, length);
            index += length;
        } else {
            NextTextWord(source, index, kMaxWordLength, word);
        }
        if (!inRun) {
            if (word.front() != u'&') {
                if (word == u"<!" && source.substr(wordStart).starts_with(kCdataStart)) {
                    // CDATA content is taken literally, entities included.
                    const std::size_t body = wordStart + kCdataStart.size();
                    const std::size_t end = findFrom(source, kCdataEnd, body);
                    keep(body, end - body);
                    index = std::min(end + kCdataEnd.size(), source.size());
                } else {
                    keep(wordStart, word.size());
                }
                continue;
            }
            inRun = true;
            previousWasAmpersand = false;
        }
        const std::u16string_view name = word.front() == u'&' ? word.substr(1) : word;
        const Entity entity = name.empty() || name.back() != u';'
                                  ? Entity{}
                                  : decodeName(name.substr(0, name.size() - 1), encoding);
        if (!entity.known) {
            // "AT&T;", "?a=1&b=2;c=3", "&nbsp;": what is no entity of XML stays as written.
            keep(wordStart, word.size());
            inRun = false;
            continue;
        }
        // "&amp;" directly followed by another entity is doubly escaped text ("&amp;lt;" for "<"):
        // the "&" it produced gives way to the entity that follows.
        if (previousWasAmpersand)
            --out;
        out += writeCodePoint(entity.codePoint, data + out);
        previousWasAmpersand = entity.codePoint == u'&';
        if (entity.decimalReference)
            inRun = false;
    }
    text.resize(out);
}

void ReplaceCharacterReferences(std::u16string& text, std::size_t longestName,
                                const std::function<std::optional<std::uint32_t>(std::u16string_view)>& lookup) {
    std::size_t ampersand = text.find(u'&');
    // Most texts hold no "&" at all and are left as they are.
    if (ampersand == std::u16string::npos)
        return;
    std::u16string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (ampersand != std::u16string::npos) {
        out.append(text, index, ampersand - index);
        index = ampersand + 1;
        const std::u16string_view rest = std::u16string_view(text).substr(index, longestName + 1);
        const std::size_t semicolon = rest.find(u';');
        const std::optional<std::uint32_t> codePoint =
            semicolon == std::u16string_view::npos ? std::nullopt : lookup(rest.substr(0, semicolon));
        if (codePoint) {
            appendCodePoint(*codePoint, out);
            index += semicolon + 1;
        } else {
            out.push_back(u'&');
        }
        ampersand = text.find(u'&', index);
    }
    out.append(text, index);
    text = std::move(out);
}

void DecodeCharacterReferences(std::u16string& text) {
    // Longer than any name of XML or any number below U+110000, so a longer run is no reference.
    constexpr std::size_t kMaxReferenceLength = 12;
    ReplaceCharacterReferences(text, kMaxReferenceLength, [](std::u16string_view name) {
        const Entity entity = decodeName(name, FeedEncoding::Utf8);
        return entity.known ? std::optional<std::uint32_t>(entity.codePoint) : std::nullopt;
    });
}

} // namespace fv
