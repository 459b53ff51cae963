#include "time/LocaleFormat.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace fv {
namespace {

// The locale is read once per process, so the environment is set before the first formatting.
class LocaleFormatTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("LC_ALL", "C", 1);
        setenv("LC_TIME", "C", 1);
    }
};

SystemTime makeTime(int year, int month, int day, int hour, int minute, int second) {
    SystemTime st;
    st.year = static_cast<std::uint16_t>(year);
    st.month = static_cast<std::uint16_t>(month);
    st.day = static_cast<std::uint16_t>(day);
    st.hour = static_cast<std::uint16_t>(hour);
    st.minute = static_cast<std::uint16_t>(minute);
    st.second = static_cast<std::uint16_t>(second);
    return st;
}

TEST_F(LocaleFormatTest, CLocaleGivesShortDateAndTimeWithoutSeconds) {
    const SystemTime st = makeTime(2006, 1, 15, 10, 20, 30);
    EXPECT_EQ(FormatShortDate(st), u"01/15/06");
    EXPECT_EQ(FormatTimeWithoutSeconds(st), u"10:20");
    EXPECT_EQ(FormatTimeWithoutSeconds(makeTime(2006, 12, 31, 22, 5, 59)), u"22:05");
}

// A two-digit year read from a feed date is formatted as it stands.
TEST_F(LocaleFormatTest, TwoDigitYearIsFormatted) {
    EXPECT_EQ(FormatShortDate(makeTime(6, 1, 5, 7, 8, 0)), u"01/05/06");
}

} // namespace
} // namespace fv
