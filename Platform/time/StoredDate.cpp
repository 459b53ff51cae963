#include "StoredDate.h"

#include "text/TextCompare.h"
#include "text/TextNumbers.h"

#include <algorithm>

namespace fv {
namespace {

std::uint16_t ToField(long long value) {
    return static_cast<std::uint16_t>(std::min<long long>(value, 0xFFFF));
}

// The leading decimal digits of a date field as a field value; no digits read as 0.
std::uint16_t LeadingField(std::u16string_view text) {
    return ToField(LeadingDigits(text, 1'000'000));
}

// The up to two characters at index, read as a number (a day or an hour such as "5 " or "07").
std::uint16_t TwoCharacterNumber(std::u16string_view text, std::size_t index) {
    return index < text.size() ? LeadingField(text.substr(index, 2)) : 0;
}

} // namespace

bool ParseRfc822Date(std::u16string_view dateText, SystemTime& st) {
    st = SystemTime{};

    const std::size_t firstSpace = dateText.find(u' ');
    if (firstSpace == std::u16string_view::npos)
        return false;
    const std::size_t dayStart = firstSpace + 1;
    st.day = TwoCharacterNumber(dateText, dayStart);
    if (st.day == 0)
        return false;

    // The day may be one digit followed by the space, so the space before the month is looked for from
    // the day's first character.
    const std::size_t monthSpace = dateText.find(u' ', dayStart);
    if (monthSpace == std::u16string_view::npos)
        return false;
    const std::u16string_view monthText = dateText.substr(monthSpace + 1, 3);
    for (std::size_t m = 0; m < kMonthAbbreviations.size(); ++m) {
        if (CompareNoCase(monthText, kMonthAbbreviations[m]) == 0)
            st.month = static_cast<std::uint16_t>(m + 1);
    }
    if (st.month == 0)
        return false;

    const std::size_t yearSpace = dateText.find(u' ', monthSpace + 1);
    if (yearSpace == std::u16string_view::npos)
        return false;
    const std::size_t yearStart = yearSpace + 1;
    const std::size_t timeSpace = dateText.find(u' ', yearStart);
    const std::u16string_view yearText =
        dateText.substr(yearStart, timeSpace == std::u16string_view::npos ? std::u16string_view::npos
                                                                          : timeSpace - yearStart);
    st.year = LeadingField(yearText);
    if (st.year == 0 || timeSpace == std::u16string_view::npos)
        return false;

    const std::size_t hourStart = timeSpace + 1;
    st.hour = TwoCharacterNumber(dateText, hourStart);
    const std::size_t colon = dateText.find(u':', hourStart);
    if (colon == std::u16string_view::npos)
        return false;
    st.minute = TwoCharacterNumber(dateText, colon + 1);
    return true;
}

} // namespace fv
