/*
 * Splits tag texts into tokens without copying: the views handed out point into the caller's text
 * and are valid only as long as it is. NextAttributeToken is the shared stepper, with the position
 * kept by the caller in index; DetectDeclaredEncoding walks a declaration with it. TagName scans
 * on its own but stops at the same delimiters, and IsStartTag builds on it.
 */
#include "TagTokens.h"

#include "text/TextCompare.h"
#include "text/XmlSpace.h"

#include <optional>

namespace fv {

namespace {

// Tag texts have their tabs and line feeds turned into spaces already; attributes read straight from the
// scanner window still have them, and they separate attributes just the same.
bool IsTokenDelimiter(char c) {
    return IsXmlSpace(c) || c == '<' || c == '=' || c == '>';
}

// Cuts at the last quote of either kind, which also drops what follows it: "<?xml
// encoding='utf-8'?>" yields the token 'utf-8'? and this returns utf-8. Without a closing quote
// the rest is kept; an unquoted value comes back unchanged.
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

// Leaves index just past the token, ready for the next call. At the end of the text it returns
// false and token keeps its old value. Quotes stay in the token, and a quoted value containing a
// space comes out in pieces.
bool NextAttributeToken(std::string_view tagText, std::size_t& index, std::string_view& token) {
    while (index < tagText.size() && IsXmlSpace(tagText[index]))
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

std::string_view TagName(std::string_view tagText) {
    if (tagText.empty() || tagText.front() != '<')
        return {};
    std::size_t end = 1;
    // A slash ends the name except right after "<": "<br/>" gives "br", while "</item>" keeps its
    // slash.
    while (end < tagText.size() && !IsTokenDelimiter(tagText[end]) && (tagText[end] != '/' || end == 1))
        ++end;
    return tagText.substr(1, end - 1);
}

bool IsStartTag(std::string_view tagText, std::string_view name) {
    return TagName(tagText) == name && !tagText.ends_with("/>");
}

bool DetectDeclaredEncoding(std::string_view tagText, FeedEncoding& encoding) {
    std::size_t index = 1;
    std::string_view token;
    if (!NextAttributeToken(tagText, index, token) || token != "?xml")
        return false;
    while (NextAttributeToken(tagText, index, token)) {
        if (CompareNoCase(token, "encoding") != 0)
            continue;
        std::string_view equals;
        std::string_view value;
        // A malformed encoding attribute ends the search with encoding untouched, yet the tag
        // still counts as a declaration.
        if (!NextAttributeToken(tagText, index, equals) || equals != "=" ||
            !NextAttributeToken(tagText, index, value))
            break;
        if (const std::optional<FeedEncoding> declared = FeedEncoding::ForLabel(CleanQuotedValue(value)))
            encoding = *declared;
    }
    return true;
}

} // namespace fv
