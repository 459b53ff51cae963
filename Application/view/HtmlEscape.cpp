/*
 * Replaces the five characters that are special in HTML and copies every other UTF-16 unit
 * unchanged.
 */
#include "HtmlEscape.h"

namespace fv {

// Existing references are not recognised: "&lt;" in the text comes out as "&amp;lt;".
void AppendHtmlEscaped(std::u16string& out, std::u16string_view text) {
    for (char16_t unit : text) {
        switch (unit) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        default:
            out.push_back(unit);
        }
    }
}

} // namespace fv
