/*
 * Checks JSON lookups against one parsed document, then parsing itself against texts at and past
 * its limits. The fixture parses the document before a test body runs, and the table rows read it
 * through the same shared helper object. The lookups must cope with a missing member, a wrong type
 * or an index out of range by giving a default or a JSON null. The parse tests each use a document
 * of their own, and a refused text must leave that document null and a reason on standard output.
 */
#include "kumo/studio/JsonHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

using studio::JsonHelper;

// Holds values chosen for the edges: 4294967295 fits an unsigned 32-bit integer but not an int,
// 1e20 fits a float but not an int, and 1e300 fits neither. The tests use "zz" as the missing
// name, so it must not be added here.
const char* const kDocument = R"({
  "i": 5, "f": 2.75, "s": "text", "t": true, "no": false, "n": null,
  "big": 1e20, "small": -1e20, "u": 4294967295, "huge": 1e300,
  "arr": [1.5, "x", {"k": 1}], "obj": {"k": 2}
})";

class JsonHelperTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no lookup runs on a
    // document that did not parse.
    void SetUp() override { ASSERT_TRUE(json->parse(document, kDocument, "fixture")); }

    JsonHelper* json = JsonHelper::getInstance();
    // Owns the parsed values that the lookups refer into, so it has to outlive them; a new one is
    // made for each test.
    rapidjson::Document document;
};

// One lookup and its result. Reading as double lets int, float, bool and count results share a
// table: an int and a float convert to double exactly, and a bool becomes 1 or 0.
struct NumberRow {
    const char* name;
    std::function<double(const rapidjson::Value&)> read;
    double expected;
};

class JsonNumberTest : public JsonHelperTest, public ::testing::WithParamInterface<NumberRow> {};

TEST_P(JsonNumberTest, ReadsTheMemberOnlyWhenItIsANumber) {
    EXPECT_DOUBLE_EQ(GetParam().read(document), GetParam().expected);
}

// The row lambdas are built at namespace scope, outside a fixture object, so they cannot use its
// json pointer and fetch the shared helper here.
JsonHelper* h() { return JsonHelper::getInstance(); }

// The default -7 differs from the stored numbers and from 0, so a row shows whether the default or
// a converted value came back: "f" is 2.75 and gives 2, while "s" gives -7. Out-of-range numbers
// stop at the nearest limit, so "u" gives INT_MAX and not a wrapped -1. A bool lookup treats two
// cases differently: a missing member gives the default, but a present number gives false even
// when the default is true. Row names become test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, JsonNumberTest,
    ::testing::Values(
        NumberRow{"IntOfInt", [](const rapidjson::Value& r) { return h()->getIntValue(r, "i", -7); }, 5},
        NumberRow{"IntOfRealIsCut", [](const rapidjson::Value& r) { return h()->getIntValue(r, "f", -7); }, 2},
        NumberRow{"IntOfStringIsDefault", [](const rapidjson::Value& r) { return h()->getIntValue(r, "s", -7); }, -7},
        NumberRow{"IntOfBoolIsDefault", [](const rapidjson::Value& r) { return h()->getIntValue(r, "t", -7); }, -7},
        NumberRow{"IntOfNullIsDefault", [](const rapidjson::Value& r) { return h()->getIntValue(r, "n", -7); }, -7},
        NumberRow{"IntOfMissingIsDefault", [](const rapidjson::Value& r) { return h()->getIntValue(r, "zz", -7); }, -7},
        NumberRow{"IntOfObjectIsDefault", [](const rapidjson::Value& r) { return h()->getIntValue(r, "obj", -7); }, -7},
        NumberRow{"IntClampsLargeReals", [](const rapidjson::Value& r) { return h()->getIntValue(r, "big"); }, INT_MAX},
        NumberRow{"IntClampsSmallReals", [](const rapidjson::Value& r) { return h()->getIntValue(r, "small"); }, INT_MIN},
        NumberRow{"IntClampsLargeUnsigned", [](const rapidjson::Value& r) { return h()->getIntValue(r, "u"); }, INT_MAX},
        NumberRow{"FloatOfInt", [](const rapidjson::Value& r) { return h()->getFloatValue(r, "i", -1); }, 5},
        NumberRow{"FloatOfReal", [](const rapidjson::Value& r) { return h()->getFloatValue(r, "f", -1); }, 2.75},
        NumberRow{"FloatOfStringIsDefault", [](const rapidjson::Value& r) { return h()->getFloatValue(r, "s", -1); }, -1},
        NumberRow{"FloatClampsToFloatRange", [](const rapidjson::Value& r) { return h()->getFloatValue(r, "huge"); }, 3.4028234663852886e38},
        NumberRow{"BoolTrue", [](const rapidjson::Value& r) { return h()->getBoolValue(r, "t", false); }, 1},
        NumberRow{"BoolFalse", [](const rapidjson::Value& r) { return h()->getBoolValue(r, "no", true); }, 0},
        NumberRow{"BoolOfNumberIsFalse", [](const rapidjson::Value& r) { return h()->getBoolValue(r, "i", true); }, 0},
        NumberRow{"BoolOfMissingIsDefault", [](const rapidjson::Value& r) { return h()->getBoolValue(r, "zz", true); }, 1},
        NumberRow{"ArrayCount", [](const rapidjson::Value& r) { return h()->getArrayCount(r, "arr", -1); }, 3},
        NumberRow{"ArrayCountOfObjectIsDefault", [](const rapidjson::Value& r) { return h()->getArrayCount(r, "obj", -1); }, -1},
        NumberRow{"FloatFromArray", [](const rapidjson::Value& r) { return h()->getFloatFromArray(r, "arr", 0, -1); }, 1.5},
        NumberRow{"FloatFromArrayOfStringIsDefault", [](const rapidjson::Value& r) { return h()->getFloatFromArray(r, "arr", 1, -1); }, -1},
        NumberRow{"FloatFromArrayPastTheEndIsDefault", [](const rapidjson::Value& r) { return h()->getFloatFromArray(r, "arr", 3, -1); }, -1},
        NumberRow{"FloatFromArrayOfNegativeIndexIsDefault", [](const rapidjson::Value& r) { return h()->getFloatFromArray(r, "arr", -1, -1); }, -1},
        NumberRow{"FloatFromNonArrayIsDefault", [](const rapidjson::Value& r) { return h()->getFloatFromArray(r, "s", 0, -1); }, -1},
        NumberRow{"MemberOfArrayRootIsDefault", [](const rapidjson::Value& r) { return h()->getIntValue(r["arr"], "k", -7); }, -7}),
    [](const ::testing::TestParamInfo<NumberRow>& info) { return std::string(info.param.name); });

TEST_F(JsonHelperTest, StringsAreNeverNull) {
    EXPECT_STREQ(json->getStringValue(document, "s"), "text");
    EXPECT_STREQ(json->getStringValue(document, "zz", "fallback"), "fallback");
    // A null default still has to come back as an empty string, so callers can pass the result
    // straight to C string functions.
    ASSERT_NE(json->getStringValue(document, "zz", nullptr), nullptr);
    EXPECT_STREQ(json->getStringValue(document, "zz", nullptr), "");
    // The member exists but holds a number, so it is handled like a missing one: the null default
    // becomes "". The same goes for element 0 of "arr" below, which is 1.5.
    EXPECT_STREQ(json->getStringValue(document, "i", nullptr), "");
    EXPECT_STREQ(json->getStringValue(document, "n", "d"), "d");
    EXPECT_STREQ(json->getStringFromArray(document, "arr", 1), "x");
    EXPECT_STREQ(json->getStringFromArray(document, "arr", 0, nullptr), "");
    EXPECT_STREQ(json->getStringFromArray(document, "arr", 7, "d"), "d");
}

TEST_F(JsonHelperTest, SubValuesAreJsonNullWhenAbsent) {
    // Lookups chain without a check in between, because an absent sub-value is a JSON null that
    // the number lookups answer with their default.
    EXPECT_EQ(json->getIntValue(json->getSubDictionary(document, "obj"), "k"), 2);
    EXPECT_TRUE(json->getSubDictionary(document, "zz").IsNull());
    EXPECT_EQ(json->getIntValue(json->getDictionaryFromArray(document, "arr", 2), "k"), 1);
    EXPECT_TRUE(json->getDictionaryFromArray(document, "arr", 3).IsNull());
    EXPECT_TRUE(json->getDictionaryFromArray(document, "obj", 0).IsNull());
    // With a number instead of a name, the lookup picks an array element: index 2 is the object
    // {"k": 1}, and index 3 is one past the end. On an object, as in the last check, a number
    // finds nothing even though members exist.
    EXPECT_TRUE(json->getSubDictionary(document["arr"], 2).IsObject());
    EXPECT_TRUE(json->getSubDictionary(document["arr"], 3).IsNull());
    EXPECT_TRUE(json->getSubDictionary(document, 0).IsNull());
}

TEST_F(JsonHelperTest, MembershipAndIndexes) {
    // Membership is about presence, not value: "n" is there although it holds null, while isValid
    // below refuses that same null.
    EXPECT_TRUE(json->hasMember(document, "n"));
    EXPECT_FALSE(json->hasMember(document, "zz"));
    EXPECT_FALSE(json->hasMember(document["arr"], "k"));
    EXPECT_TRUE(json->isValid(document));
    EXPECT_FALSE(json->isValid(document["n"]));
    EXPECT_TRUE(json->isValidIndex(document["arr"], 2));
    EXPECT_FALSE(json->isValidIndex(document["arr"], 3));
    // "obj" has one member, yet index 0 is invalid, since only arrays have indexes.
    EXPECT_FALSE(json->isValidIndex(document["obj"], 0));
}

// Arrays inside each other, the innermost empty: nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Together with the TooDeep row, which adds a single level, this pins the limit from both sides.
TEST(JsonParseTest, NestingUpToTheLimitParses) {
    rapidjson::Document document;
    EXPECT_TRUE(JsonHelper::getInstance()->parse(document, nested(JsonHelper::kMaxDepth), "deep"));
    EXPECT_TRUE(document.IsArray());
}

struct BadJsonRow {
    const char* name;
    std::string text;
    // A piece of the expected log line, which tells the reasons for refusal apart.
    const char* logged;
};

class JsonBadInputTest : public ::testing::TestWithParam<BadJsonRow> {};

TEST_P(JsonBadInputTest, FailsWithALogLineAndLeavesNull) {
    rapidjson::Document document;
    // Capturing has to start before the parse and end before the checks, so that the output holds
    // only what the parse wrote.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(JsonHelper::getInstance()->parse(document, GetParam().text, "bad.json"));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("bad.json"), std::string::npos) << output;
    EXPECT_NE(output.find(GetParam().logged), std::string::npos) << output;
    // TrailingGarbage has a complete object before the error, so this also shows that a part
    // already read does not stay behind.
    EXPECT_TRUE(document.IsNull());
}

// VeryDeep uses 200000 levels, a depth at which a parser recursing without a limit could run out
// of stack.
INSTANTIATE_TEST_SUITE_P(
    Rows, JsonBadInputTest,
    ::testing::Values(BadJsonRow{"TooDeep", nested(JsonHelper::kMaxDepth + 1), "nests deeper"},
                      BadJsonRow{"VeryDeep", nested(200000), "nests deeper"},
                      BadJsonRow{"Truncated", R"({"a": [1, 2)", "not valid JSON"},
                      BadJsonRow{"Empty", "", "not valid JSON"},
                      BadJsonRow{"TrailingGarbage", R"({"a": 1} x)", "not valid JSON"},
                      BadJsonRow{"NotJson", "<xml/>", "not valid JSON"}),
    [](const ::testing::TestParamInfo<BadJsonRow>& info) { return std::string(info.param.name); });

}  // namespace
