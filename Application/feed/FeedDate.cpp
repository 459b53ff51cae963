#include "FeedDate.h"

#include "text/TextNumbers.h"
#include "time/LocaleFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace fv {
namespace {

// The leading decimal digits of a date field; no digits read as 0. Values are held well above any date
// field so that a long run of digits cannot overflow.
int LeadingNumber(std::u16string_view text) {
    return static_cast<int>(LeadingDigits(text, 1'000'000));
}

// Cuts an ISO 8601 date into its parts: each part runs from just after the previous separator up to
// its own separator or to the end of the text. Once a separator is missing, the cursor stands beyond
// the end and every later part is empty.
class DateParts {
  public:
    explicit DateParts(std::u16string_view text) : text_(text) {}

    std::u16string_view next(char16_t separator) {
        if (cursor_ >= text_.size()) {
            cursor_ = text_.size() + 1;
            return {};
        }
        std::size_t end = text_.find(separator, cursor_);
        if (end == std::u16string_view::npos)
            end = text_.size();
        std::u16string_view part = text_.substr(cursor_, end - cursor_);
        cursor_ = end + 1;
        return part;
    }

    // The text after the last separator read, empty when that separator was missing.
    std::u16string_view rest() const { return cursor_ < text_.size() ? text_.substr(cursor_) : u""; }

  private:
    std::u16string_view text_;
    std::size_t cursor_ = 0;
};

void AppendAscii(std::u16string& out, const char* text) {
    for (; *text != '\0'; ++text)
        out.push_back(static_cast<char16_t>(*text));
}

} // namespace

bool ParseFeedDate(std::u16string& dateText) {
    DateParts parts(dateText);
    const int year = LeadingNumber(parts.next(u'-'));
    const int month = LeadingNumber(parts.next(u'-'));
    const int day = LeadingNumber(parts.next(u'T'));
    const int hour = LeadingNumber(parts.next(u':'));
    const int minute = LeadingNumber(parts.next(u':'));
    const int second = LeadingNumber(parts.next(u'+'));

    if (year == 0 || month == 0 || day == 0 || !IsValidDate(year, month, day) ||
        !IsValidTimeOfDay(hour, minute, second)) {
        // The readers do not store such a date but still match items on what is left of it.
        dateText.resize(std::min(dateText.find(u'-'), dateText.size()));
        return false;
    }

    char fields[64];
    std::snprintf(fields, sizeof fields, "XXX, %02d ", day);
    std::u16string result;
    AppendAscii(result, fields);
    result.append(kMonthAbbreviations[static_cast<std::size_t>(month - 1)]);
    std::snprintf(fields, sizeof fields, " %04d %02d:%02d:%02d +", year, hour, minute, second);
    AppendAscii(result, fields);

    // The zone is copied only when written without a colon ("+0300"); "+03:00", "Z" and negative
    // offsets all become "+0000".
    const std::u16string_view zone = parts.next(u':');
    if (zone.size() < 4) {
        result.append(u"0000");
    } else {
        result.append(zone);
        result.append(parts.rest());
    }
    dateText = std::move(result);
    return true;
}

bool FormatItemDate(std::u16string_view dateText, SystemTime& parseCache, std::u16string& displayText) {
    displayText.clear();
    const bool cacheFilled = parseCache.year != 0 && parseCache.month != 0 && parseCache.day != 0;
    if (!cacheFilled && !ParseRfc822Date(dateText, parseCache))
        return false;
    displayText = FormatShortDate(parseCache);
    displayText.push_back(u' ');
    displayText.append(FormatTimeWithoutSeconds(parseCache));
    return true;
}

} // namespace fv
