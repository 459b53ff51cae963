#include "Markup.h"

#include <vector>

namespace fv {
namespace {

// Names whose closing tag was looked for in vain from a position on. The text ahead of the walk only
// changes where a closing tag is removed (its neighbours join and may form a new closing tag), so the
// memory is dropped at every such removal; until then an unclosed tag such as <img ...> that occurs
// many times costs one search instead of one per occurrence.
class UnclosedNames {
  public:
    bool knownUnclosed(std::u16string_view name, std::size_t from) const {
        for (const auto& entry : entries_) {
            if (entry.name == name && from >= entry.from)
                return true;
        }
        return false;
    }
    void remember(std::u16string_view name, std::size_t from) {
        entries_.push_back({std::u16string(name), from});
    }
    void forget() { entries_.clear(); }

  private:
    struct Entry {
        std::u16string name;
        std::size_t from;
    };
    std::vector<Entry> entries_;
};

} // namespace

// The walk works in the text's own buffer: text[0, out) is the finished output and text[in, size) the
// rest of the text still to walk, so removing the tag at the walk position costs nothing. A closing tag
// ahead is removed by moving the element's content up against the text after it, which costs the
// length of the content rather than of the whole rest of the text.
void stripMarkup(std::u16string& text) {
    std::size_t out = 0;
    std::size_t in = 0;
    UnclosedNames unclosed;
    while (in < text.size()) {
        if (text[in] != u'<') {
            text[out++] = text[in++];
            continue;
        }
        const std::u16string_view rest = std::u16string_view(text).substr(in);
        const std::size_t nameEnd = rest.find_first_of(u" >", 1);
        const std::size_t tagEnd = rest.find(u'>', 1);
        if (tagEnd == std::u16string_view::npos || nameEnd == 1) {
            text[out++] = text[in++];
            continue;
        }
        const std::u16string_view name = rest.substr(1, nameEnd - 1);
        const std::size_t contentStart = in + tagEnd + 1;
        if (rest[tagEnd - 1] == u'/' || name == u"br") {
            in = contentStart;
            continue;
        }
        const std::size_t searchFrom = in + nameEnd;
        int closeStart = 0;
        int closeEnd = 0;
        if (unclosed.knownUnclosed(name, searchFrom)) {
            text[out++] = text[in++];
            continue;
        }
        if (!findClosingTag(text, searchFrom, name, closeStart, closeEnd)) {
            unclosed.remember(name, searchFrom);
            text[out++] = text[in++];
            continue;
        }
        unclosed.forget();
        const auto closeFirst = static_cast<std::size_t>(closeStart);
        if (closeFirst < contentStart) {
            // "<a </a>": the closing tag lies inside the opening one and goes with it.
            in = contentStart;
            continue;
        }
        // The content moves up to end where the closing tag ended, and the walk goes on at its start.
        const std::size_t closeLength = static_cast<std::size_t>(closeEnd - closeStart) + 1;
        std::char_traits<char16_t>::move(text.data() + contentStart + closeLength, text.data() + contentStart,
                                         closeFirst - contentStart);
        in = contentStart + closeLength;
    }
    text.resize(out);
}

bool findClosingTag(std::u16string_view text, std::size_t from, std::u16string_view name, int& start,
                    int& end) {
    while (from < text.size()) {
        const std::size_t open = text.find(u"</", from);
        if (open == std::u16string_view::npos)
            return false;
        std::size_t i = open + 2;
        if (text.substr(i, name.size()) == name) {
            i += name.size();
            while (i < text.size() && text[i] == u' ')
                ++i;
            if (i < text.size() && text[i] == u'>') {
                start = static_cast<int>(open);
                end = static_cast<int>(i);
                return true;
            }
        }
        from = open + 1;
    }
    return false;
}

void removeRange(std::u16string& text, int first, int last) {
    if (first < 0 || last < 0 || first >= last || static_cast<std::size_t>(last) >= text.size())
        return;
    text.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first) + 1);
}

} // namespace fv
