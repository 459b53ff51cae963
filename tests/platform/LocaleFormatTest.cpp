#include "MakeTime.h"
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


TEST_F(LocaleFormatTest, CLocaleGivesShortDateAndTimeWithoutSeconds) {
    const SystemTime st = MakeTime(2006, 1, 15, 10, 20, 30);
    EXPECT_EQ(FormatShortDate(st), u"01/15/06");
    EXPECT_EQ(FormatTimeWithoutSeconds(st), u"10:20");
    EXPECT_EQ(FormatTimeWithoutSeconds(MakeTime(2006, 12, 31, 22, 5, 59)), u"22:05");
}

// A two-digit year read from a feed date is formatted as it stands.
TEST_F(LocaleFormatTest, TwoDigitYearIsFormatted) {
    EXPECT_EQ(FormatShortDate(MakeTime(6, 1, 5, 7, 8, 0)), u"01/05/06");
}

} // namespace
} // namespace fv
