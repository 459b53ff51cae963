#include "ItemSearchText.h"

#include "text/Entities.h"
#include "text/HtmlEntities.h"
#include "text/TextCompare.h"

namespace fv {
namespace {

// Elements whose content is no text of the page.
constexpr std::u16string_view kHiddenElements[] = {u"script", u"style"};

// The name of the tag that starts at open ("<name ...>"), empty for a closing tag or a comment.
std::u16string_view TagName(std::u16string_view html, std::size_t open) {
    std::size_t end = open + 1;
    while (end < html.size() &&
           ((html[end] >= u'a' && html[end] <= u'z') || (html[end] >= u'A' && html[end] <= u'Z')))
        ++end;
    return html.substr(open + 1, end - open - 1);
}

// Where the hidden element opened at open ends: after its closing tag, or at the end of the text.
std::size_t EndOfHiddenElement(std::u16string_view html, std::size_t open, std::u16string_view name) {
    for (std::size_t close = html.find(u"</", open); close != html.npos;
         close = html.find(u"</", close + 2)) {
        if (CompareNoCase(html.substr(close + 2, name.size()), name) == 0) {
            const std::size_t end = html.find(u'>', close);
            return end == html.npos ? html.size() : end + 1;
        }
    }
    return html.size();
}

} // namespace

std::u16string SearchableText(std::u16string_view html) {
    std::u16string text;
    text.reserve(html.size());
    std::size_t position = 0;
    while (position < html.size()) {
        const std::size_t open = html.find(u'<', position);
        text.append(html.substr(position, open == html.npos ? html.npos : open - position));
        if (open == html.npos)
            break;
        const std::size_t close = html.find(u'>', open);
        if (close == html.npos) {
            // A "<" that opens no tag ("a < b") is text.
            text.append(html.substr(open));
            break;
        }
        text.push_back(u' ');
        position = close + 1;
        const std::u16string_view name = TagName(html, open);
        for (const std::u16string_view hidden : kHiddenElements)
            if (CompareNoCase(name, hidden) == 0)
                position = EndOfHiddenElement(html, close + 1, hidden);
    }
    DecodeCharacterReferences(text);
    DecodeHtmlNamedReferences(text);
    return text;
}

} // namespace fv
