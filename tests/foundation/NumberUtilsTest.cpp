/*
 * Table-driven checks of the number helpers: rounding up to a power of two, reading a double from
 * text, and turning a float into a whole size. The text reader has two limits that shape most
 * cases: decimals after the seventh are dropped, not rounded, and only the first 255 characters
 * count. Parsed values are compared with EXPECT_DOUBLE_EQ, which allows a few units in the last
 * place.
 */
#include "kumo/foundation/NumberUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace {

TEST(NumberUtils, NextPowerOfTwo) {
    // A power of two maps to itself and other positive values go up, as 5 to 8. Zero and negatives
    // give 0. The largest input, 0x40000000, is the highest power of two an int can hold.
    const struct {
        int in;
        int out;
    } cases[] = {
        {0, 0},        {1, 1},        {2, 2},          {3, 4},          {5, 8},
        {7, 8},        {8, 8},        {9, 16},         {1000, 1024},    {1024, 1024},
        {1025, 2048},  {4095, 4096},  {65537, 131072}, {0x3FFFFFFF, 0x40000000},
        {0x40000000, 0x40000000}, {-1, 0},      {-5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(kumo::kmNextPOT(c.in), c.out);
    }
}

struct AtofCase {
    const char* name;
    std::string text;
    double expected;
};

TEST(NumberUtils, AtofReadsNumbersWithAtMostSevenDecimals) {
    // The cut removes surplus decimals but keeps an exponent behind them: "2.123456789e3" is read
    // as 2.1234567e3, which is 2123.4567.
    const AtofCase cases[] = {
        {"empty", "", 0.0},
        {"not a number", "abc", 0.0},
        {"integer", "12", 12.0},
        {"plain decimal", "1.5", 1.5},
        {"white space, sign and trailing text", "  -2.25xyz", -2.25},
        {"seven decimals kept", "0.1234567", 0.1234567},
        {"nine decimals cut to seven", "3.123456789", 3.1234567},
        {"eight decimals cut to seven", "-0.12345678", -0.1234567},
        {"cut, not rounded", "0.99999999", 0.9999999},
        {"exponent after seven decimals", "1.0000000e-05", 1e-05},
        {"capital exponent with sign", "1.0000000E+05", 1e05},
        {"exponent after surplus decimals", "2.123456789e3", 2123.4567},
        {"exponent after few decimals", "2.5e-3", 2.5e-3},
        {"exponent without point", "1e-5", 1e-5},
        {"only the first point counts", "1.5.123456789", 1.5},
        {"leading point", ".123456789", 0.1234567},
        {"point then letters", "7.abc", 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(kumo::utils::atof(c.text.c_str()), c.expected);
    }
}

TEST(NumberUtils, AtofOfNullIsZero) { EXPECT_EQ(kumo::utils::atof(nullptr), 0.0); }

TEST(NumberUtils, AtofReadsOnlyTheFirst255CharactersOfLongTexts) {
    const std::string ones255(255, '1');
    // About 1.1e254, still finite as a double. A 256th digit would make it ten times larger, and
    // 1000 digits read in full would overflow to infinity.
    const double all255 = std::strtod(ones255.c_str(), nullptr);
    // Positions count from zero and the last character read is at 254. A point at 248 leaves 249
    // to 254, six decimals; a point at 247 leaves 248 to 254, seven. In the last row the seven
    // zeros end at 254, so the "e5" is never seen.
    const AtofCase cases[] = {
        {"number then long padding", "1.5" + std::string(400, ' '), 1.5},
        {"255 digits", ones255, all255},
        {"256 digits", std::string(256, '1'), all255},
        {"1000 digits", std::string(1000, '1'), all255},
        // The point at 248: nothing is cut; the 255-character bound leaves six decimals.
        {"point at 248", std::string(247, ' ') + "7.123456789", 7.123456},
        {"point at 250 of a short text", std::string(249, ' ') + "7.1", 7.1},
        // The point at 247: seven decimals fit and the cut applies.
        {"point at 247", std::string(246, ' ') + "7.123456789", 7.1234567},
        {"number past the bound", std::string(255, ' ') + "42", 0.0},
        {"exponent cut by the bound", std::string(246, ' ') + "1.0000000e5", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(kumo::utils::atof(c.text.c_str()), c.expected);
    }
}

TEST(NumberUtils, AtofOfAnUnterminatedBufferStopsAtTheBound) {
    // A heap block of exactly 300 digits with no terminating zero: the sanitizer would
    // catch any read past it.
    char* block = static_cast<char*>(std::malloc(300));
    // Gives "2.222..." with the point at index 1. The 255-character bound lies inside the 300
    // bytes, so the missing terminator is never needed.
    for (int i = 0; i < 300; ++i) {
        block[i] = i == 1 ? '.' : '2';
    }
    EXPECT_DOUBLE_EQ(kumo::utils::atof(block), 2.2222222);
    std::free(block);
}

TEST(NumberUtils, WholeSizesStayInRangeWhateverTheFloat) {
    struct Case {
        float value;
        int asInt;
        unsigned int asUnsigned;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Converting an out-of-range float to an integer is undefined in C++, so the helpers must
    // clamp: NaN and negatives to 0, large values to the maximum. 3e9 tells the two apart, being
    // too big for int but not for unsigned.
    const Case cases[] = {
        {0.0f, 0, 0u},
        {24.9f, 24, 24u},
        {-3.0f, 0, 0u},
        {nan, 0, 0u},
        {-infinity, 0, 0u},
        {1e20f, std::numeric_limits<int>::max(), std::numeric_limits<unsigned int>::max()},
        {infinity, std::numeric_limits<int>::max(), std::numeric_limits<unsigned int>::max()},
        {3e9f, std::numeric_limits<int>::max(), 3000000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(kumo::utils::wholeNonNegativeInt(c.value), c.asInt);
        EXPECT_EQ(kumo::utils::wholeNonNegativeUnsigned(c.value), c.asUnsigned);
    }
}

}  // namespace
