/*
 * Finds the feed address in a page by scanning its bytes for link tags instead of building a
 * document tree, and turns it into a full address. FindFeedLink moves from one "<" to the next,
 * steps over comments and hands each link tag to ReadAttributes. A tag passes if its rel and type
 * fit and its href is not blank; the href is then decoded to UTF-16 and completed by
 * ResolveAddress. The first tag that passes ends the scan.
 */
#include "FeedLinkDiscovery.h"

#include "text/CodePages.h"
#include "text/Entities.h"
#include "text/TextCompare.h"

#include <cctype>
#include <map>

namespace fv {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, which bytes above 127 can be in a plain char,
    // hence the cast to unsigned char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The attributes of the tag whose name ends at position; position is left after the tag's ">".
std::map<std::string, std::string_view> ReadAttributes(std::string_view html, std::size_t& position) {
    // The values are views into html and hold only as long as the page's text does; the names are
    // lowered copies.
    std::map<std::string, std::string_view> attributes;
    while (position < html.size()) {
        // A slash between attributes is skipped like a space, so "/>" ends the tag as ">" does.
        while (position < html.size() && (IsSpace(html[position]) || html[position] == '/'))
            ++position;
        if (position >= html.size() || html[position] == '>')
            break;
        const std::size_t nameStart = position;
        while (position < html.size() && !IsSpace(html[position]) && html[position] != '=' &&
               html[position] != '>' && html[position] != '/')
            ++position;
        const std::string name = Lower(html.substr(nameStart, position - nameStart));
        while (position < html.size() && IsSpace(html[position]))
            ++position;
        std::string_view value;
        // An attribute without "=" stays in the map with an empty value.
        if (position < html.size() && html[position] == '=') {
            ++position;
            while (position < html.size() && IsSpace(html[position]))
                ++position;
            if (position < html.size() && (html[position] == '"' || html[position] == '\'')) {
                const char quote = html[position++];
                const std::size_t end = html.find(quote, position);
                // Without a closing quote the value takes the rest of the page, and position ends
                // at its size.
                const std::size_t stop = end == std::string_view::npos ? html.size() : end;
                value = html.substr(position, stop - position);
                position = end == std::string_view::npos ? html.size() : end + 1;
            } else {
                const std::size_t valueStart = position;
                // A slash does not end an unquoted value, so href=/feed/ is read whole.
                while (position < html.size() && !IsSpace(html[position]) && html[position] != '>')
                    ++position;
                value = html.substr(valueStart, position - valueStart);
            }
        }
        // A stray "=" yields an empty name and is dropped with its value. emplace keeps the first
        // of two attributes with the same name.
        if (!name.empty())
            attributes.emplace(name, value);
    }
    if (position < html.size())
        ++position;
    return attributes;
}

// Compares whole words, so "alternate stylesheet" holds "alternate" but "alternates" does not.
// Only the list is lowered; token must come in lower case.
bool HasToken(std::string_view list, std::string_view token) {
    const std::string lowered = Lower(list);
    std::size_t position = 0;
    while (position < lowered.size()) {
        while (position < lowered.size() && IsSpace(lowered[position]))
            ++position;
        const std::size_t start = position;
        while (position < lowered.size() && !IsSpace(lowered[position]))
            ++position;
        if (std::string_view(lowered).substr(start, position - start) == token)
            return true;
    }
    return false;
}

bool IsFeedType(std::string_view type) {
    const std::string lowered = Lower(Trim(type));
    return lowered == "application/rss+xml" || lowered == "application/atom+xml";
}

// "http:" of "http://host/path", empty when the address has no scheme.
std::u16string_view SchemeOf(std::u16string_view address) {
    const std::size_t colon = address.find(u':');
    if (colon == std::u16string_view::npos || colon == 0)
        return {};
    // Everything before the colon must be a valid scheme beginning with a letter: "a/b:c" has none
    // because of the slash.
    for (std::size_t k = 0; k < colon; ++k) {
        const char16_t c = address[k];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(k > 0 && other))
            return {};
    }
    return address.substr(0, colon + 1);
}

} // namespace

std::u16string ResolveAddress(std::u16string_view base, std::u16string_view reference) {
    if (!SchemeOf(reference).empty())
        return std::u16string(reference);
    const std::u16string_view scheme = SchemeOf(base);
    if (reference.starts_with(u"//"))
        return std::u16string(scheme) + std::u16string(reference);
    // scheme://authority, then the path without its query and fragment.
    std::size_t authorityEnd = scheme.size();
    if (base.substr(scheme.size(), 2) == u"//") {
        authorityEnd = base.find_first_of(u"/?#", scheme.size() + 2);
        if (authorityEnd == std::u16string_view::npos)
            authorityEnd = base.size();
    }
    const std::u16string_view origin = base.substr(0, authorityEnd);
    // An empty reference means the base itself, query included; returning here also keeps front()
    // below off an empty view.
    if (reference.empty())
        return std::u16string(base);
    if (reference.front() == u'/')
        return std::u16string(origin) + std::u16string(reference);
    std::u16string_view path = base.substr(authorityEnd);
    // find_first_of gives npos when there is no query or fragment, and min turns that into the
    // whole path.
    path = path.substr(0, std::min(path.find_first_of(u"?#"), path.size()));
    if (reference.front() == u'?' || reference.front() == u'#')
        return std::u16string(origin) + std::u16string(path) + std::u16string(reference);
    const std::size_t slash = path.rfind(u'/');
    const std::u16string_view folder = slash == std::u16string_view::npos ? u"/" : path.substr(0, slash + 1);
    return std::u16string(origin) + std::u16string(folder) + std::u16string(reference);
}

std::optional<std::u16string> FindFeedLink(std::string_view html, std::u16string_view pageAddress) {
    std::size_t position = 0;
    while ((position = html.find('<', position)) != std::string_view::npos) {
        // Stepping past the "<" first lets every continue below resume further on, so the loop
        // cannot stand still.
        ++position;
        if (html.substr(position, 3) == "!--") {
            const std::size_t end = html.find("-->", position + 3);
            // A comment that is never closed swallows the rest of the page, so the search ends.
            if (end == std::string_view::npos)
                break;
            position = end + 3;
            continue;
        }
        std::size_t nameEnd = position;
        while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd])))
            ++nameEnd;
        const std::string name = Lower(html.substr(position, nameEnd - position));
        // A closing tag gives an empty name here, as "/" is not alphanumeric, and is passed over
        // too.
        if (name != "link")
            continue;
        position = nameEnd;
        // position ends up behind the tag, so a "<" inside one of its quoted values is not taken
        // for a new tag.
        const auto attributes = ReadAttributes(html, position);
        const auto rel = attributes.find("rel");
        const auto type = attributes.find("type");
        const auto href = attributes.find("href");
        if (rel == attributes.end() || type == attributes.end() || href == attributes.end())
            continue;
        if (!HasToken(rel->second, "alternate") || !IsFeedType(type->second))
            continue;
        std::u16string reference = utf8Decode(Trim(href->second));
        // Turns "?a=1&amp;b=2" into "?a=1&b=2" before the address is put together.
        DecodeCharacterReferences(reference);
        // ResolveAddress would answer an empty reference with the page's own address, so such a
        // link is passed over.
        if (reference.empty())
            continue;
        return ResolveAddress(pageAddress, reference);
    }
    return std::nullopt;
}

} // namespace fv
