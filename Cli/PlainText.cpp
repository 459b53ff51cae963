/*
 * Filters control characters one UTF-16 unit at a time; surrogate halves lie above 0x9F, so pairs
 * reach the UTF-8 encoding whole.
 */
#include "PlainText.h"

#include "text/CodePages.h"

namespace fv::cli {

std::string PlainText(std::u16string_view text) {
    std::u16string shown;
    shown.reserve(text.size());
    for (const char16_t unit : text) {
        if (unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r')
            shown.push_back(u' ');
        else if (unit >= 0x20 && (unit < 0x7F || unit > 0x9F))
            shown.push_back(unit);
    }
    return utf8Encode(shown);
}

} // namespace fv::cli
