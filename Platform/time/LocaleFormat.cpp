#include "time/LocaleFormat.h"

#include "text/CodePages.h"

#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string_view>
#include <vector>

namespace fv {
namespace {

// One piece of a strftime format: a conversion such as "%-H" (conversion holds its letter) or
// literal text between conversions (conversion 0).
struct FormatPiece {
    std::string text;
    char conversion = 0;
};

std::vector<FormatPiece> splitFormat(std::string_view format) {
    std::vector<FormatPiece> pieces;
    std::size_t i = 0;
    while (i < format.size()) {
        std::size_t end = i;
        if (format[i] == '%') {
            end = i + 1;
            while (end < format.size() &&
                   std::string_view("_-0^#").find(format[end]) != std::string_view::npos)
                ++end;
            while (end < format.size() && format[end] >= '0' && format[end] <= '9')
                ++end;
            if (end < format.size() && (format[end] == 'E' || format[end] == 'O'))
                ++end;
        }
        if (format[i] == '%' && end < format.size()) {
            pieces.push_back({std::string(format.substr(i, end + 1 - i)), format[end]});
            i = end + 1;
            continue;
        }
        // Literal text, up to the next conversion (a lone "%" at the end stays literal).
        end = format.find('%', i + 1);
        if (end == std::string_view::npos)
            end = format.size();
        if (pieces.empty() || pieces.back().conversion != 0)
            pieces.push_back({});
        pieces.back().text.append(format.substr(i, end - i));
        i = end;
    }
    return pieces;
}

bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// The locale's time of day without its seconds: "%H:%M:%S" gives "%H:%M", "%I:%M:%S %p" gives
// "%I:%M %p". The separator before the seconds goes with them, and so does a unit written after them
// in a script other than ASCII ("%H時%M分%S秒" gives "%H時%M分").
std::string removeSeconds(std::string_view timeFormat, std::string_view ampmFormat) {
    std::vector<FormatPiece> pieces;
    for (FormatPiece& piece : splitFormat(timeFormat)) {
        // %T and %r hold seconds of their own.
        if (piece.conversion == 'T' || piece.conversion == 'r') {
            for (FormatPiece& inner : splitFormat(piece.conversion == 'T' ? "%H:%M:%S" : ampmFormat))
                pieces.push_back(std::move(inner));
        } else {
            pieces.push_back(std::move(piece));
        }
    }
    std::string result;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].conversion == 'S') {
            if (i > 0 && pieces[i - 1].conversion == 0) {
                const std::string& separator = pieces[i - 1].text;
                std::size_t length = 0;
                while (length < separator.size() &&
                       isAsciiPunctuation(separator[separator.size() - 1 - length]))
                    ++length;
                result.resize(result.size() - length);
            }
            if (i + 1 < pieces.size() && pieces[i + 1].conversion == 0) {
                std::string& next = pieces[i + 1].text;
                std::size_t unitLength = 0;
                while (unitLength < next.size() && static_cast<unsigned char>(next[unitLength]) >= 0x80)
                    ++unitLength;
                next.erase(0, unitLength);
            }
            continue;
        }
        result += pieces[i].text;
    }
    return result;
}

// LC_TIME of the environment, read once; the "C" locale stands in when the environment names a locale
// that is not installed.
struct TimeLocale {
    locale_t locale = nullptr;
    std::string shortDateFormat;
    std::string timeFormat;
};

TimeLocale loadTimeLocale() {
    TimeLocale result;
    result.locale = newlocale(LC_TIME_MASK, "", nullptr);
    if (!result.locale)
        result.locale = newlocale(LC_TIME_MASK, "C", nullptr);
    if (!result.locale)
        return result;
    result.shortDateFormat = nl_langinfo_l(D_FMT, result.locale);
    std::string_view ampm = nl_langinfo_l(T_FMT_AMPM, result.locale);
    if (ampm.empty())
        ampm = "%I:%M:%S %p";
    result.timeFormat = removeSeconds(nl_langinfo_l(T_FMT, result.locale), ampm);
    return result;
}

const TimeLocale& timeLocale() {
    static const TimeLocale instance = loadTimeLocale();
    return instance;
}

std::u16string formatTime(const SystemTime& st, const std::string& format, locale_t locale) {
    if (!locale || format.empty())
        return {};
    std::tm fields{};
    fields.tm_year = st.year - 1900;
    fields.tm_mon = st.month - 1;
    fields.tm_mday = st.day;
    fields.tm_hour = st.hour;
    fields.tm_min = st.minute;
    fields.tm_sec = st.second;
    // The day of the week and of the year, for formats that name them; timegm computes both.
    std::tm normalized = fields;
    timegm(&normalized);
    fields.tm_wday = normalized.tm_wday;
    fields.tm_yday = normalized.tm_yday;
    char buffer[256];
    const std::size_t length = strftime_l(buffer, sizeof buffer, format.c_str(), &fields, locale);
    return utf8Decode(std::string_view(buffer, length));
}

} // namespace

std::u16string FormatShortDate(const SystemTime& st) {
    const TimeLocale& time = timeLocale();
    return formatTime(st, time.shortDateFormat, time.locale);
}

std::u16string FormatTimeWithoutSeconds(const SystemTime& st) {
    const TimeLocale& time = timeLocale();
    return formatTime(st, time.timeFormat, time.locale);
}

} // namespace fv
