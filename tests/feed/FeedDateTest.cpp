#include "MakeTime.h"
#include "feed/FeedDate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace fv {
namespace {

struct FeedDateCase {
    std::u16string input;
    bool parsed;
    std::u16string result; // the normalised text, or what is left of the input after a failure
};

void PrintTo(const FeedDateCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.input);
}

class ParseFeedDateTest : public testing::TestWithParam<FeedDateCase> {};

TEST_P(ParseFeedDateTest, RewritesOrCutsTheText) {
    const FeedDateCase& c = GetParam();
    std::u16string text = c.input;
    EXPECT_EQ(ParseFeedDate(text), c.parsed);
    EXPECT_EQ(text, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ParseFeedDateTest,
    testing::Values(
        // Only a zone written without a colon survives.
        FeedDateCase{u"2006-01-15T10:20:30+03:00", true, u"XXX, 15 Jan 2006 10:20:30 +0000"},
        FeedDateCase{u"2006-01-15T10:20:30+0300", true, u"XXX, 15 Jan 2006 10:20:30 +0300"},
        FeedDateCase{u"2006-01-15T10:20:30Z", true, u"XXX, 15 Jan 2006 10:20:30 +0000"},
        FeedDateCase{u"2006-01-15T10:20:30-05:00", true, u"XXX, 15 Jan 2006 10:20:30 +0000"},
        FeedDateCase{u"2006-01-15T10:20:30.250+0100", true, u"XXX, 15 Jan 2006 10:20:30 +0100"},
        FeedDateCase{u"2006-01-15T10:20:30+0300:15", true, u"XXX, 15 Jan 2006 10:20:30 +030015"},
        // Missing parts read as zero; single digits are padded.
        FeedDateCase{u"2006-01-15", true, u"XXX, 15 Jan 2006 00:00:00 +0000"},
        FeedDateCase{u"2006-12-5T7:8", true, u"XXX, 05 Dec 2006 07:08:00 +0000"},
        FeedDateCase{u"2008-02-29T23:59:59Z", true, u"XXX, 29 Feb 2008 23:59:59 +0000"},
        // Failures keep the text before the first "-".
        FeedDateCase{u"2006-13-01T00:00:00+00:00", false, u"2006"},
        FeedDateCase{u"2006-00-10T00:00:00+00:00", false, u"2006"},
        FeedDateCase{u"2006-01-00T00:00:00Z", false, u"2006"},
        FeedDateCase{u"2006-02-29T00:00:00Z", false, u"2006"},
        FeedDateCase{u"2006-01-15T24:00:00Z", false, u"2006"},
        FeedDateCase{u"2006-01-15T10:60:00Z", false, u"2006"}, FeedDateCase{u"2006", false, u"2006"},
        FeedDateCase{u"99999999999999999999-01-15", false, u"99999999999999999999"},
        FeedDateCase{u"Sun, 15 Jan 2006 10:20:30 GMT", false, u"Sun, 15 Jan 2006 10:20:30 GMT"},
        FeedDateCase{u"", false, u""}));

TEST(ParseFeedDate, MonthNamesAreEnglishAbbreviations) {
    const char16_t* const names[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                     u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (int month = 1; month <= 12; ++month) {
        char input[16];
        std::snprintf(input, sizeof input, "2010-%02d-01", month);
        std::u16string text(input, input + std::strlen(input));
        ASSERT_TRUE(ParseFeedDate(text)) << month;
        EXPECT_EQ(text.substr(8, 3), names[month - 1]) << month;
    }
}

struct Rfc822Case {
    std::u16string text;
    bool parsed;
    SystemTime fields; // what st holds afterwards, also after a failure
};


void PrintTo(const Rfc822Case& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

class ParseRfc822DateTest : public testing::TestWithParam<Rfc822Case> {};

TEST_P(ParseRfc822DateTest, ReadsTheFields) {
    const Rfc822Case& c = GetParam();
    SystemTime st;
    st.second = 59; // every field is cleared first
    st.dayOfWeek = 3;
    EXPECT_EQ(ParseRfc822Date(c.text, st), c.parsed);
    EXPECT_EQ(st, c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ParseRfc822DateTest,
    testing::Values(Rfc822Case{u"Sun, 15 Jan 2006 10:20:30 +0300", true, MakeTime(2006, 1, 15, 10, 20)},
                    Rfc822Case{u"XXX, 31 Dec 2006 23:59:59 +0000", true, MakeTime(2006, 12, 31, 23, 59)},
                    // Day and hour are two characters that may end in a space or a colon.
                    Rfc822Case{u"Sun, 5 Jan 2006 7:08:00 GMT", true, MakeTime(2006, 1, 5, 7, 8)},
                    Rfc822Case{u"Sun, 05 JAN 2006 07:08 GMT", true, MakeTime(2006, 1, 5, 7, 8)},
                    Rfc822Case{u"Thu, 01 sep 06 12:30 GMT", true, MakeTime(6, 9, 1, 12, 30)},
                    Rfc822Case{u"Sun, 15 January 2006 10:20", true, MakeTime(2006, 1, 15, 10, 20)},
                    // Failures keep what was read before them.
                    Rfc822Case{u"15 Jan 2006 10:20", false, MakeTime(0, 0, 0, 0, 0)},
                    Rfc822Case{u"Sun, 15 Foo 2006 10:20", false, MakeTime(0, 0, 15, 0, 0)},
                    Rfc822Case{u"Sun, 15 Jan", false, MakeTime(0, 1, 15, 0, 0)},
                    Rfc822Case{u"Sun, 15 Jan 2006", false, MakeTime(2006, 1, 15, 0, 0)},
                    Rfc822Case{u"Sun, 15 Jan 2006 10", false, MakeTime(2006, 1, 15, 10, 0)},
                    Rfc822Case{u"Sun, 15 Jan 0 10:20", false, MakeTime(0, 1, 15, 0, 0)},
                    Rfc822Case{u"Sun,", false, MakeTime(0, 0, 0, 0, 0)},
                    Rfc822Case{u"", false, MakeTime(0, 0, 0, 0, 0)}));

TEST(ParseRfc822Date, ReadsWhatParseFeedDateWrites) {
    std::u16string text = u"2006-03-04T05:06:07+0300";
    ASSERT_TRUE(ParseFeedDate(text));
    SystemTime st;
    ASSERT_TRUE(ParseRfc822Date(text, st));
    EXPECT_EQ(st, MakeTime(2006, 3, 4, 5, 6));
}

TEST(FormatItemDate, UsesTheLocaleAndTheCache) {
    // The locale is read once per process, so it is fixed before the first date is formatted.
    setenv("LC_ALL", "C", 1);
    setenv("LC_TIME", "C", 1);

    std::u16string display = u"stale";
    SystemTime cache;
    EXPECT_TRUE(FormatItemDate(u"Sun, 5 Jan 2006 7:08:00 GMT", cache, display));
    EXPECT_EQ(display, u"01/05/06 07:08");
    EXPECT_EQ(cache, MakeTime(2006, 1, 5, 7, 8));

    // A filled cache is shown without looking at the text.
    EXPECT_TRUE(FormatItemDate(u"not a date", cache, display));
    EXPECT_EQ(display, u"01/05/06 07:08");

    SystemTime empty;
    EXPECT_FALSE(FormatItemDate(u"not a date", empty, display));
    EXPECT_EQ(display, u"");

    // Without a time the first display fails, but the date it read fills the cache for the next one.
    SystemTime partial;
    EXPECT_FALSE(FormatItemDate(u"Sun, 15 Jan 2006", partial, display));
    EXPECT_EQ(display, u"");
    EXPECT_TRUE(FormatItemDate(u"Sun, 15 Jan 2006", partial, display));
    EXPECT_EQ(display, u"01/15/06 00:00");
}

} // namespace
} // namespace fv
