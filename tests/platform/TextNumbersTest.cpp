/*
 * Checks that both number readers take the digits at the start of a text and stop at a limit
 * instead of overflowing.
 */
#include "text/TextNumbers.h"

#include <climits>
#include <gtest/gtest.h>

namespace fv {
namespace {

TEST(TextNumbers, LeadingIntegerReadsLikeWtoiAndHoldsAtTheEndsOfInt) {
    struct Case {
        std::u16string_view text;
        int value;
    };
    // Leading white space and one sign are accepted, but a digit must follow the sign at once, so
    // "- 5" gives 0.
    const Case cases[] = {
        {u"60", 60},          {u" \t\r\n 15 minutes", 15}, {u"+7", 7},
        {u"-3", -3},          {u"", 0},                    {u"abc", 0},
        {u"- 5", 0},          {u"2147483647", INT_MAX},    {u"99999999999999999999", INT_MAX},
        {u"-2147483648", INT_MIN}, {u"-99999999999999999999", INT_MIN},
    };
    for (const Case& test : cases)
        EXPECT_EQ(LeadingInteger(test.text), test.value) << "case " << &test - cases;
}

TEST(TextNumbers, LeadingDigitsStopAtTheFirstOtherCharacterAndHoldAtTheCeiling) {
    EXPECT_EQ(LeadingDigits(u"2024-05", 1'000'000), 2024);
    // Unlike LeadingInteger, this one does not skip white space.
    EXPECT_EQ(LeadingDigits(u" 5", 1'000'000), 0);
    EXPECT_EQ(LeadingDigits(u"12345678901234567890", 1'000'000), 1'000'000);
}

} // namespace
} // namespace fv
