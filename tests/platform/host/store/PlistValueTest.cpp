/*
 * Checks the value type on its own, with no file or parser involved. The first test covers the
 * strict side, where a value has one type and gives nothing as another; the others cover the
 * lenient conversions, which answer for every type they are asked about. The conversions run from
 * one table, each row holding a value and all its expected results, so a new case needs only a new
 * row.
 */
#include "kumo/platform/host/store/PlistValue.h"

#include "PlistValuePrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using host::PlistValue;

TEST(PlistValue, KnowsItsTypeAndGivesOnlyThatType) {
    const PlistValue i(5);
    EXPECT_EQ(i.type(), PlistValue::Type::Integer);
    EXPECT_EQ(*i.asInteger(), 5);
    EXPECT_EQ(i.asReal(), nullptr);
    EXPECT_EQ(i.asString(), nullptr);
    EXPECT_EQ(PlistValue().type(), PlistValue::Type::Dictionary);
    // A string literal converts to bool more readily than to std::string, so without a constructor
    // chosen for it, this would be a Boolean.
    EXPECT_EQ(PlistValue("s").type(), PlistValue::Type::String);
    EXPECT_EQ(PlistValue(true).type(), PlistValue::Type::Boolean);
    EXPECT_EQ(PlistValue(1.5).type(), PlistValue::Type::Real);
    // Equality compares types too, though both sides convert to the integer 1.
    EXPECT_NE(PlistValue(1), PlistValue(true));
    EXPECT_NE(PlistValue(1), PlistValue(1.0));
}

TEST(PlistValue, ConvertsAsThePhonesNumbersAndStringsDo) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        PlistValue value;
        bool boolValue;
        int32_t intValue;
        int64_t integerValue;
        double doubleValue;
        // Empty where the value has no text form, which differs from an empty string.
        std::optional<std::string> stringValue;
    };
    // Integers too wide for 32 bits keep their low bits, so 2^32 + 3 gives 3, while reals and
    // strings clamp: 1e20 gives INT32_MAX. Integers read from a string stop at the first character
    // that is no digit, so "1e999" gives 1 though its double overflows to infinity.
    const Case cases[] = {
        {PlistValue(0), false, 0, 0, 0.0, "0"},
        {PlistValue(-7), true, -7, -7, -7.0, "-7"},
        {PlistValue((1LL << 32) + 3), true, 3, (1LL << 32) + 3, 4294967299.0, "4294967299"},
        {PlistValue(0x80000000LL), true, INT32_MIN, 0x80000000LL, 2147483648.0, "2147483648"},
        {PlistValue(true), true, 1, 1, 1.0, "1"},
        {PlistValue(false), false, 0, 0, 0.0, "0"},
        {PlistValue(2.9), true, 2, 2, 2.9, "2.9"},
        {PlistValue(-2.9), true, -2, -2, -2.9, "-2.9"},
        {PlistValue(0.5), true, 0, 0, 0.5, "0.5"},
        {PlistValue(1e20), true, INT32_MAX, INT64_MAX, 1e20, "1e+20"},
        {PlistValue(-1e20), true, INT32_MIN, INT64_MIN, -1e20, "-1e+20"},
        {PlistValue(3.0), true, 3, 3, 3.0, "3"},
        {PlistValue("42"), true, 42, 42, 42.0, "42"},
        {PlistValue("  -12abc"), true, -12, -12, -12.0, "  -12abc"},
        {PlistValue("12.75"), true, 12, 12, 12.75, "12.75"},
        {PlistValue("99999999999"), true, INT32_MAX, 99999999999LL, 99999999999.0, "99999999999"},
        {PlistValue("-99999999999999999999"), true, INT32_MIN, INT64_MIN, -1e20, "-99999999999999999999"},
        {PlistValue("YES"), true, 0, 0, 0.0, "YES"},
        {PlistValue("true"), true, 0, 0, 0.0, "true"},
        {PlistValue("no"), false, 0, 0, 0.0, "no"},
        {PlistValue("  +0009"), true, 9, 9, 9.0, "  +0009"},
        {PlistValue("000"), false, 0, 0, 0.0, "000"},
        {PlistValue("1e999"), true, 1, 1, HUGE_VAL, "1e999"},
        {PlistValue(""), false, 0, 0, 0.0, ""},
        {PlistValue(PlistValue::Bytes{1}), false, 0, 0, 0.0, std::nullopt},
        {PlistValue(PlistValue::Array{PlistValue(1)}), false, 0, 0, 0.0, std::nullopt},
        {PlistValue(PlistValue::Date{100}), false, 0, 0, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        EXPECT_EQ(c.value.boolValue(), c.boolValue);
        EXPECT_EQ(c.value.intValue(), c.intValue);
        EXPECT_EQ(c.value.integerValue(), c.integerValue);
        EXPECT_EQ(c.value.doubleValue(), c.doubleValue);
        EXPECT_EQ(c.value.stringValue(), c.stringValue);
    }
    // Kept out of the table because NaN never equals itself, so the doubleValue comparison would
    // fail.
    const PlistValue notANumber(nan);
    EXPECT_TRUE(notANumber.boolValue());
    EXPECT_EQ(notANumber.intValue(), 0);
    EXPECT_EQ(notANumber.integerValue(), 0);
}

TEST(PlistValue, FloatValueTurnsHugeDoublesIntoInfinities) {
    EXPECT_EQ(PlistValue(1e300).floatValue(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(PlistValue(-1e300).floatValue(), -std::numeric_limits<float>::infinity());
    // 0.25 is exact in binary, so narrowing loses nothing and plain equality holds.
    EXPECT_EQ(PlistValue(0.25).floatValue(), 0.25f);
}

}  // namespace
