#include "FeedScanner.h"
#include "text/TextCompare.h"

#include <array>
#include <utility>

namespace fv {

namespace {

// Tag texts have their tabs and line feeds turned into spaces already; attributes read straight from the
// scanner window still have them, and they separate attributes just the same.
bool IsTokenSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsTokenDelimiter(char c) {
    return IsTokenSpace(c) || c == '<' || c == '=' || c == '>';
}

std::string_view CleanQuotedValue(std::string_view value) {
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        value.remove_prefix(1);
        std::size_t lastQuote = value.find_last_of("\"'");
        if (lastQuote != std::string_view::npos)
            value = value.substr(0, lastQuote);
    }
    return value;
}

} // namespace

bool NextAttributeToken(std::string_view tagText, std::size_t& index, std::string_view& token) {
    while (index < tagText.size() && IsTokenSpace(tagText[index]))
        ++index;
    if (index >= tagText.size())
        return false;
    std::size_t start = index;
    char c = tagText[index];
    if (c == '<' || c == '>' || c == '=') {
        ++index;
    } else {
        while (index < tagText.size() && !IsTokenDelimiter(tagText[index]))
            ++index;
    }
    token = tagText.substr(start, index - start);
    return true;
}

bool DetectDeclaredEncoding(std::string_view tagText, FeedEncoding& encoding) {
    static constexpr std::array<std::pair<std::string_view, FeedEncoding>, 5> kNames{{
        {"windows-1251", FeedEncoding::Windows1251},
        {"utf-8", FeedEncoding::Utf8},
        {"koi8-r", FeedEncoding::Koi8r},
        {"ISO-8859-1", FeedEncoding::Iso8859_1},
        {"ISO-8859-2", FeedEncoding::Iso8859_2},
    }};
    std::size_t index = 1;
    std::string_view token;
    if (!NextAttributeToken(tagText, index, token) || token != "?xml")
        return false;
    while (NextAttributeToken(tagText, index, token)) {
        if (CompareNoCase(token, "encoding") != 0)
            continue;
        std::string_view equals;
        std::string_view value;
        if (!NextAttributeToken(tagText, index, equals) || equals != "=" ||
            !NextAttributeToken(tagText, index, value))
            break;
        value = CleanQuotedValue(value);
        for (const auto& [name, code] : kNames) {
            if (CompareNoCase(value, name) == 0)
                encoding = code;
        }
    }
    return true;
}

} // namespace fv
