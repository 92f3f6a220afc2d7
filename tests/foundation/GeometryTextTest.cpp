/*
 * Checks the parsers that turn text such as "{3,4}" or "{{0,0},{32,32}}" into points, sizes and
 * rects. Tables pair each text with the expected numbers, and malformed text must give zeros
 * instead of an error. Results are compared exactly, since each number must parse to the nearest
 * float.
 */
#include "kumo/foundation/GeometryText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct PairCase {
    std::string text;
    float first;
    float second;
};

// The point and the size test both walk this table, so the two parsers have to accept and reject
// the same texts.
const PairCase kPairCases[] = {
    {"{3,4}", 3, 4},
    {"{-1.5,2e2}", -1.5f, 200},
    {"{ 640 , 1136 }", 640, 1136},
    {"p{1,2}q", 1, 2},               // text around the braces is ignored
    {"{1,2}{3", 1, 2},               // only the first pair counts
    {"{a,b}", 0, 0},                 // pieces that are no numbers read as 0
    {"{1.123456789,2}", 1.1234567f, 2},  // seven decimals kept
    // Malformed: all give zero.
    {"", 0, 0},
    {"{3}", 0, 0},
    {"{3,4,5}", 0, 0},
    {"{,4}", 0, 0},
    {"{3,}", 0, 0},
    {"{}", 0, 0},
    {"3,4", 0, 0},
    {"}3,4{", 0, 0},
    {"{3,4", 0, 0},
    {"3,4}", 0, 0},
    {"{{3,4}}", 0, 0},
};

TEST(GeometryText, PointFromStringTable) {
    for (const auto& c : kPairCases) {
        const kumo::Vec2 p = kumo::PointFromString(c.text);
        // The text is printed between quotes so that a failing empty or space-padded case can be
        // recognised in the output.
        EXPECT_EQ(p.x, c.first) << '"' << c.text << '"';
        EXPECT_EQ(p.y, c.second) << '"' << c.text << '"';
    }
}

TEST(GeometryText, SizeFromStringTable) {
    for (const auto& c : kPairCases) {
        const kumo::Size s = kumo::SizeFromString(c.text);
        EXPECT_EQ(s.width, c.first) << '"' << c.text << '"';
        EXPECT_EQ(s.height, c.second) << '"' << c.text << '"';
    }
}

TEST(GeometryText, NumbersBeyondFloatSaturate) {
    // The largest float is about 3.4e38, so 1e39 does not fit. It becomes infinity with its sign
    // kept, instead of reading as 0 like a piece that is no number.
    const kumo::Vec2 p = kumo::PointFromString("{1e39,-1e39}");
    EXPECT_EQ(p.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(p.y, -std::numeric_limits<float>::infinity());
}

struct RectCase {
    std::string text;
    float x, y, w, h;
};

// A rect needs three closing braces, and what follows the third is ignored:
// "{{1,2},{3,4}}trailing}" has its third at the very end and still parses, while "{{0,0},{32,32}"
// has only two and gives zeros.
TEST(GeometryText, RectFromStringTable) {
    const RectCase cases[] = {
        {"{{0,0},{32,32}}", 0, 0, 32, 32},
        {"{{1.5,-2},{3,4}}", 1.5f, -2, 3, 4},
        {"{ {1, 2} , {3, 4} }", 1, 2, 3, 4},
        {"{{1,2},{3,4}}trailing}", 1, 2, 3, 4},
        {"{{x,y},{w,h}}", 0, 0, 0, 0},  // non-numbers read as 0 without failing
        // Malformed: all give zero.
        {"", 0, 0, 0, 0},
        {"{{0,0},{32,32}", 0, 0, 0, 0},  // two closing braces
        {"{{1,2}}", 0, 0, 0, 0},
        {"{{0,0}{32,32}}", 0, 0, 0, 0},  // no comma between the pairs
        {"{{1,2,3},{4,5}}", 0, 0, 0, 0},
        {"{{1,2},{4}}", 0, 0, 0, 0},
        {"{{1,2},{,4}}", 0, 0, 0, 0},
        {"{1,2},{3,4}", 0, 0, 0, 0},
        {"}}}{", 0, 0, 0, 0},
        {"{{1,2},3,4}}", 0, 0, 0, 0},
        {"no braces", 0, 0, 0, 0},
    };
    // A malformed rect is zero in all four fields; a good first pair is not kept when the second
    // one fails, as "{{1,2},{4}}" shows.
    for (const auto& c : cases) {
        const kumo::Rect r = kumo::RectFromString(c.text);
        EXPECT_EQ(r.origin.x, c.x) << '"' << c.text << '"';
        EXPECT_EQ(r.origin.y, c.y) << '"' << c.text << '"';
        EXPECT_EQ(r.size.width, c.w) << '"' << c.text << '"';
        EXPECT_EQ(r.size.height, c.h) << '"' << c.text << '"';
    }
}

}  // namespace
