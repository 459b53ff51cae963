/*
 * Converts between bytes and UTF-16 text for four single-byte code pages and UTF-8. The
 * single-byte decoders share one loop that takes its characters for the bytes from 0x80 up from a
 * 128-entry table, and the UTF-8 decoder uses the same helpers to pass over runs of ASCII. The
 * reverse table for encoding and the KOI8-R to windows-1251 map are computed from the decoding
 * tables, so an edit to a table carries through to them. No state is kept between calls, so a
 * UTF-8 sequence split over two calls is not joined.
 */
#include "text/CodePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace fv {
namespace {

// Every code page here is ASCII in its lower half; a table holds the characters of the bytes 0x80-0xFF.
using UpperHalf = std::array<char16_t, 128>;

// windows-1251; the unassigned byte 0x98 maps to U+0098 so that every byte round-trips.
constexpr UpperHalf kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // 0xF8
};

// ISO-8859-2.
constexpr UpperHalf kIso8859_2 = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087, // 0x80
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F, // 0x88
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097, // 0x90
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F, // 0x98
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, // 0xA0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B, // 0xA8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7, // 0xB0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

// KOI8-R.
constexpr UpperHalf kKoi8r = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, // 0x80
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590, // 0x88
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248, // 0x90
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7, // 0x98
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556, // 0xA0
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E, // 0xA8
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565, // 0xB0
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9, // 0xB8
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433, // 0xC0
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, // 0xC8
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432, // 0xD0
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A, // 0xD8
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, // 0xE0
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, // 0xE8
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412, // 0xF0
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A, // 0xF8
};

// ISO-8859-1 gives every byte the code point of the same value.
constexpr UpperHalf makeIso8859_1() {
    UpperHalf table{};
    // The index is the byte less 0x80: byte 0xE9 is entry 0x69 and gets U+00E9.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<char16_t>(0x80 + i);
    return table;
}
constexpr UpperHalf kIso8859_1 = makeIso8859_1();

// One UTF-16 unit, so a bad byte replaced by it never needs more room than the input size.
constexpr char16_t kReplacementUnit = 0xFFFD;

// Length of the leading run of ASCII bytes. Feed text is mostly ASCII markup and words, so whole
// eight-byte words are tested at once.
std::size_t asciiPrefixLength(const unsigned char* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        // The copy allows any alignment of the input, which a cast to a wider pointer would not.
        std::memcpy(&word, bytes + i, sizeof word);
        // The mask holds the top bit of each byte, so the test gives the same answer in either
        // byte order.
        if (word & 0x8080808080808080ULL)
            break;
    }
    // Finds the exact end inside the word that stopped the loop above, and covers a tail of fewer
    // than eight bytes: eleven ASCII bytes take one word and three single steps.
    while (i < count && bytes[i] < 0x80)
        ++i;
    return i;
}

// Writes count units and returns the position after them; the caller must already have made the
// room.
char16_t* widenAscii(const unsigned char* bytes, std::size_t count, char16_t* out) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = bytes[i];
    return out + count;
}

void singleByteDecodeAppend(std::string_view bytes, const UpperHalf& table, std::u16string& out) {
    const std::size_t start = out.size();
    // One byte gives exactly one unit, so the string is sized once, filled through a raw pointer
    // and needs no trimming afterwards.
    out.resize(start + bytes.size());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t count = bytes.size();
    char16_t* dst = out.data() + start;
    std::size_t i = 0;
    while (i < count) {
        const std::size_t run = asciiPrefixLength(src + i, count - i);
        dst = widenAscii(src + i, run, dst);
        i += run;
        // Takes a whole run of upper bytes before going back to the word test. The ASCII run or
        // this one may be empty, but not both, so the outer loop moves forward each time.
        for (; i < count && src[i] >= 0x80; ++i)
            *dst++ = table[src[i] - 0x80];
    }
}

std::u16string singleByteDecode(std::string_view bytes, const UpperHalf& table) {
    std::u16string out;
    singleByteDecodeAppend(bytes, table, out);
    return out;
}

using ReverseEntry = std::pair<char16_t, unsigned char>;

// The windows-1251 characters of the upper half sorted by code, for encoding by binary search.
constexpr std::array<ReverseEntry, 128> makeWindows1251Reverse() {
    std::array<ReverseEntry, 128> reverse{};
    for (std::size_t i = 0; i < reverse.size(); ++i)
        reverse[i] = {kWindows1251[i], static_cast<unsigned char>(0x80 + i)};
    // Pairs compare by character first. The characters of the table are all different, so the byte
    // never decides the order.
    std::sort(reverse.begin(), reverse.end());
    return reverse;
}
constexpr std::array<ReverseEntry, 128> kWindows1251Reverse = makeWindows1251Reverse();

// The two bytes below 0xC0 are the small and capital io (U+0451, U+0401), which KOI8-R keeps among
// its box-drawing characters.
constexpr bool isKoi8rLetter(std::size_t byte) {
    return byte >= 0xC0 || byte == 0xA3 || byte == 0xB3;
}

// Derived from the two tables: a KOI8-R letter goes to the windows-1251 byte of the same character.
constexpr std::array<unsigned char, 256> makeKoi8rToWindows1251() {
    std::array<unsigned char, 256> map{};
    for (std::size_t byte = 0; byte < map.size(); ++byte) {
        map[byte] = static_cast<unsigned char>(byte);
        if (!isKoi8rLetter(byte))
            continue;
        // Example: byte 0xC1 is U+0430 in KOI8-R, found at index 0x60 of the windows-1251 table,
        // so it maps to 0xE0. The subtraction of 0x80 cannot go below zero, as the lowest letter
        // byte is 0xA3.
        for (std::size_t i = 0; i < kWindows1251.size(); ++i) {
            if (kWindows1251[i] == kKoi8r[byte - 0x80])
                map[byte] = static_cast<unsigned char>(0x80 + i);
        }
    }
    return map;
}
constexpr std::array<unsigned char, 256> kKoi8rToWindows1251 = makeKoi8rToWindows1251();

// Needs room for two units and a code point no higher than U+10FFFF; the UTF-8 decoder ensures
// both.
char16_t* putCodePoint(std::uint32_t codePoint, char16_t* out) {
    if (codePoint < 0x10000) {
        *out++ = static_cast<char16_t>(codePoint);
    } else {
        // Example: U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and whose low ten bits
        // 0x200 give 0xDE00.
        codePoint -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
    return out;
}

} // namespace

char16_t ansiDecodeByte(unsigned char byte) {
    return byte < 0x80 ? char16_t{byte} : kWindows1251[byte - 0x80];
}

std::u16string ansiDecode(std::string_view bytes) {
    return singleByteDecode(bytes, kWindows1251);
}

void ansiDecodeAppend(std::string_view bytes, std::u16string& out) {
    singleByteDecodeAppend(bytes, kWindows1251, out);
}

// Works unit by unit, so the result has as many bytes as the text has units, and a surrogate pair
// becomes two question marks.
std::string ansiEncode(std::u16string_view text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out[i] = static_cast<char>(c);
            continue;
        }
        // The zero byte in the key sorts before the 0x80-0xFF of real entries, so the search lands
        // on the entry of the same character and not after it.
        const auto found =
            std::lower_bound(kWindows1251Reverse.begin(), kWindows1251Reverse.end(), ReverseEntry{c, 0});
        // The end test must come first: a character above U+2122, the highest in the table, has no
        // entry to read.
        out[i] =
            found != kWindows1251Reverse.end() && found->first == c ? static_cast<char>(found->second) : '?';
    }
    return out;
}

// Bytes 0x80-0x9F become the control characters U+0080-U+009F, not the punctuation that windows
// code pages keep there.
std::u16string latin1Decode(std::string_view bytes) {
    return singleByteDecode(bytes, kIso8859_1);
}

std::u16string latin2Decode(std::string_view bytes) {
    return singleByteDecode(bytes, kIso8859_2);
}

std::u16string koi8rDecode(std::string_view bytes) {
    return singleByteDecode(bytes, kKoi8r);
}

// Must run once on a given text, since its output is no longer KOI8-R: 0xC1 becomes 0xE0, and a
// second pass would turn that into 0xDE.
void MapKoi8rToWindows1251(std::string& bytes) {
    // The cast to unsigned char keeps the index in 0-255 where plain char is signed.
    for (char& byte : bytes)
        byte = static_cast<char>(kKoi8rToWindows1251[static_cast<unsigned char>(byte)]);
}

std::u16string utf8Decode(std::string_view bytes) {
    std::u16string out;
    utf8DecodeAppend(bytes, out);
    return out;
}

void utf8DecodeAppend(std::string_view bytes, std::u16string& out) {
    // A sequence of n bytes never gives more than n UTF-16 units, so the input size bounds the output.
    const std::size_t start = out.size();
    out.resize(start + bytes.size());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t count = bytes.size();
    char16_t* const first = out.data() + start;
    char16_t* dst = first;
    std::size_t i = 0;
    while (i < count) {
        const std::size_t run = asciiPrefixLength(src + i, count - i);
        dst = widenAscii(src + i, run, dst);
        i += run;
        // The ASCII run may have reached the end, and reading a lead byte there would go past the
        // input.
        if (i == count)
            break;

        // The lead is consumed even when it turns out invalid, which guarantees progress.
        const unsigned char lead = src[i++];
        std::uint32_t codePoint;
        int continuations;
        // The allowed range of the first continuation byte excludes overlong forms, surrogates and
        // code points above U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. They
        // fall to the last branch with stray continuation bytes and leads above 0xF4.
        if (lead >= 0xC2 && lead <= 0xDF) {
            codePoint = lead & 0x1Fu;
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            codePoint = lead & 0x0Fu;
            continuations = 2;
            // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would spell the
            // surrogate U+D800.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            codePoint = lead & 0x07u;
            continuations = 3;
            // F0 8F BF BF would spell U+FFFF, which fits in three bytes, and F4 90 80 80 would
            // spell U+110000.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            *dst++ = kReplacementUnit;
            // The following bytes are judged afresh, so C0 80 gives two replacement characters.
            continue;
        }
        bool complete = true;
        for (int k = 0; k < continuations; ++k) {
            // The end test guards the reads after it. In E2 82 41 the first two bytes give one
            // U+FFFD and 41 is then decoded as "A".
            if (i == count || src[i] < low || src[i] > high) {
                // The byte that broke the sequence is not consumed: it may start the next one.
                complete = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (src[i++] & 0x3Fu);
            // Only the first continuation byte has a narrowed range; the later ones may be
            // anything in 0x80-0xBF.
            low = 0x80;
            high = 0xBF;
        }
        if (complete)
            dst = putCodePoint(codePoint, dst);
        else
            *dst++ = kReplacementUnit;
    }
    // Cuts off the units reserved but not written, such as one for each two-byte letter.
    out.resize(start + static_cast<std::size_t>(dst - first));
}

std::string utf8Encode(std::u16string_view text) {
    // At most three bytes per UTF-16 unit: a surrogate pair (two units) takes four.
    std::string out(text.size() * 3, '\0');
    char* dst = out.data();
    const std::size_t count = text.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Held in 32 bits because a joined surrogate pair does not fit in a char16_t.
        std::uint32_t c = text[i];
        if (c < 0x80) {
            *dst++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // Only a high surrogate directly followed by a low one counts; the index is checked
            // before the next unit is read.
            const bool paired =
                c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (paired) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The increment consumes the
                // low surrogate, which would otherwise be encoded again as an unpaired one.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
            } else {
                c = kReplacementUnit;
            }
        }
        // The branches write all bytes but the last, which has the same form for each length:
        // U+00E9 gives C3 here and A9 below.
        if (c < 0x800) {
            *dst++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *dst++ = static_cast<char>(0xE0 | (c >> 12));
            *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *dst++ = static_cast<char>(0xF0 | (c >> 18));
            *dst++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *dst++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

} // namespace fv
