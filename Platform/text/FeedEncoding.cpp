#include "text/FeedEncoding.h"

#include "text/CharsetConverter.h"
#include "text/TextCompare.h"

#include <algorithm>
#include <array>
#include <utility>

namespace fv {
namespace {

struct Alias {
    std::string_view label;
    FeedEncoding::Code code;
};

// The five encodings of the program's own tables under the names documents give them.
constexpr std::array<Alias, 33> kTableAliases{{
    {"windows-1251", FeedEncoding::Windows1251}, {"cp1251", FeedEncoding::Windows1251},
    {"x-cp1251", FeedEncoding::Windows1251},     {"utf-8", FeedEncoding::Utf8},
    {"utf8", FeedEncoding::Utf8},                {"unicode-1-1-utf-8", FeedEncoding::Utf8},
    {"koi8-r", FeedEncoding::Koi8r},             {"koi8r", FeedEncoding::Koi8r},
    {"koi8", FeedEncoding::Koi8r},               {"koi", FeedEncoding::Koi8r},
    {"cskoi8r", FeedEncoding::Koi8r},            {"ISO-8859-1", FeedEncoding::Iso8859_1},
    {"iso8859-1", FeedEncoding::Iso8859_1},      {"iso_8859-1", FeedEncoding::Iso8859_1},
    {"iso88591", FeedEncoding::Iso8859_1},       {"iso_8859-1:1987", FeedEncoding::Iso8859_1},
    {"latin1", FeedEncoding::Iso8859_1},         {"latin-1", FeedEncoding::Iso8859_1},
    {"l1", FeedEncoding::Iso8859_1},             {"iso-ir-100", FeedEncoding::Iso8859_1},
    {"cp819", FeedEncoding::Iso8859_1},          {"ibm819", FeedEncoding::Iso8859_1},
    {"csisolatin1", FeedEncoding::Iso8859_1},    {"ISO-8859-2", FeedEncoding::Iso8859_2},
    {"iso8859-2", FeedEncoding::Iso8859_2},      {"iso_8859-2", FeedEncoding::Iso8859_2},
    {"iso88592", FeedEncoding::Iso8859_2},       {"iso_8859-2:1987", FeedEncoding::Iso8859_2},
    {"latin2", FeedEncoding::Iso8859_2},         {"latin-2", FeedEncoding::Iso8859_2},
    {"l2", FeedEncoding::Iso8859_2},             {"iso-ir-101", FeedEncoding::Iso8859_2},
    {"csisolatin2", FeedEncoding::Iso8859_2},
}};

// ASCII is a subset of every default, which therefore stays in force.
constexpr std::array<std::string_view, 8> kAsciiLabels{
    "us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "us", "cp367", "ibm367", "csascii",
};

// Labels that real documents give to a superset of what they name (a GB2312 feed holding GBK
// characters, a Shift_JIS feed holding the vendor's extensions), and spellings the converter lacks.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kConverterNames{{
    {"gb2312", "GB18030"},
    {"gbk", "GB18030"},
    {"x-gbk", "GB18030"},
    {"cp936", "GB18030"},
    {"csgb2312", "GB18030"},
    {"big5", "BIG5-HKSCS"},
    {"x-x-big5", "BIG5-HKSCS"},
    {"shift_jis", "CP932"},
    {"shift-jis", "CP932"},
    {"sjis", "CP932"},
    {"x-sjis", "CP932"},
    {"ms_kanji", "CP932"},
    {"euc-kr", "CP949"},
    {"x-cp1252", "CP1252"},
}};

bool IsLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

} // namespace

std::optional<FeedEncoding> FeedEncoding::ForLabel(std::string_view label) {
    if (label.empty())
        return std::nullopt;
    for (const Alias& alias : kTableAliases) {
        if (CompareNoCase(label, alias.label) == 0)
            return FeedEncoding(alias.code);
    }
    for (std::string_view ascii : kAsciiLabels) {
        if (CompareNoCase(label, ascii) == 0)
            return std::nullopt;
    }
    // The converter takes suffixes and paths after a "/"; only plain names reach it.
    if (label.size() > kMaxNameLength || !std::all_of(label.begin(), label.end(), IsLabelCharacter))
        return std::nullopt;
    std::string_view name = label;
    for (const auto& [alias, converterName] : kConverterNames) {
        if (CompareNoCase(label, alias) == 0)
            name = converterName;
    }
    if (!IsAsciiCompatibleCharset(name))
        return std::nullopt;
    FeedEncoding encoding(Other);
    std::copy(name.begin(), name.end(), encoding.name_.begin());
    encoding.nameLength_ = static_cast<std::uint8_t>(name.size());
    return encoding;
}

} // namespace fv
