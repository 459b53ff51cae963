/*
 * Reads a decimal number from the front of a text, stopping at the first character that is no
 * digit.
 */
#include "text/TextNumbers.h"

#include "text/XmlSpace.h"

#include <climits>

namespace fv {

long long LeadingDigits(std::u16string_view text, long long ceiling) {
    long long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        if (value > ceiling)
            return ceiling;
    }
    return value;
}

int LeadingInteger(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsXmlSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // INT_MIN is one further from zero than INT_MAX, so each sign has its own ceiling; 2147483648
    // fits long long and is negated there.
    const long long value = LeadingDigits(text.substr(i), negative ? -static_cast<long long>(INT_MIN) : INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

} // namespace fv
