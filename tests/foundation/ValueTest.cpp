/*
 * Pins down how a variant value behaves: conversions between kinds, construction, copying, moving,
 * access to the containers it may hold, equality and its printed description. Most checks are
 * tables of named rows, and the loop over a table puts the row's name into the failure trace.
 * conversionCases() feeds two tests, one comparing each result and one checking that converting
 * changes nothing. nestedMap() builds a fresh tree on each call, so the copy, move and equality
 * tests can compare a value with an untouched twin. The three shared empty containers are the only
 * state that outlives a test, so several tests check that they are still empty.
 */
#include "kumo/foundation/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace {

using kumo::Value;
using kumo::ValueMap;
using kumo::ValueMapIntKey;
using kumo::ValueVector;
using Type = Value::Type;

// ---- conversions: every source kind against every asXxx ------------------------------

struct ConversionCase {
    const char* name;
    Value value;
    Type type;
    // Held as int so that a failure prints a number, not a character. Negative sources wrap modulo
    // 256: -7 gives 249, and the text "  -42" gives 256 - 42 = 214.
    int asByte;
    // Fractions are cut toward zero, so -2.9 gives -2. Text is read up to the first character that
    // cannot belong to an integer: "12abc" gives 12 and "-1.0000000e-05" gives -1.
    int asInt;
    float asFloat;
    double asDouble;
    // In these rows text is false only when it is exactly "0" or "false". The empty string, "0.0"
    // and "FALSE" are all true, although each of them converts to the number 0.
    bool asBool;
    // Floats print seven digits after the point and doubles sixteen. A byte becomes a string of
    // one character, even for 0, which is why that row builds std::string(1, '\0'): the literal ""
    // would have length 0. Containers give the empty string.
    std::string asString;
};

// One row for each source kind and edge case, with the expected result of every conversion. The
// columns follow the field order of ConversionCase. Containers convert to zero, false and the
// empty string whatever they hold. The row "text huge int" shows two rules at work: 99999999999
// does not fit an int and is held at INT_MAX, whose low byte is 255, while the float and double
// columns keep the full size.
std::vector<ConversionCase> conversionCases() {
    // A named float lets the rows expect exactly what the float holds. 2.9f is about 2.90000010,
    // so its double is not 2.9 and its text ends in 1.
    const float f29 = 2.9f;
    return {
        {"none", Value(), Type::NONE, 0, 0, 0.0f, 0.0, false, ""},
        {"byte A", Value(static_cast<unsigned char>('A')), Type::BYTE, 65, 65, 65.0f, 65.0, true, "A"},
        {"byte 200", Value(static_cast<unsigned char>(200)), Type::BYTE, 200, 200, 200.0f, 200.0, true,
         std::string(1, static_cast<char>(200))},
        {"byte 0", Value(static_cast<unsigned char>(0)), Type::BYTE, 0, 0, 0.0f, 0.0, false, std::string(1, '\0')},
        {"int -7", Value(-7), Type::INTEGER, 249, -7, -7.0f, -7.0, true, "-7"},
        {"int 0", Value(0), Type::INTEGER, 0, 0, 0.0f, 0.0, false, "0"},
        {"int max", Value(INT_MAX), Type::INTEGER, 255, INT_MAX, static_cast<float>(INT_MAX), 2147483647.0, true,
         "2147483647"},
        {"float 2.9", Value(f29), Type::FLOAT, 2, 2, f29, static_cast<double>(f29), true, "2.9000001"},
        {"float -2.9", Value(-f29), Type::FLOAT, 254, -2, -f29, -static_cast<double>(f29), true, "-2.9000001"},
        {"float 0.5", Value(0.5f), Type::FLOAT, 0, 0, 0.5f, 0.5, true, "0.5000000"},
        {"float 0", Value(0.0f), Type::FLOAT, 0, 0, 0.0f, 0.0, false, "0.0000000"},
        {"double 2", Value(2.0), Type::DOUBLE, 2, 2, 2.0f, 2.0, true, "2.0000000000000000"},
        {"double -0.5", Value(-0.5), Type::DOUBLE, 0, 0, -0.5f, -0.5, true, "-0.5000000000000000"},
        {"double 0.1", Value(0.1), Type::DOUBLE, 0, 0, 0.1f, 0.1, true, "0.1000000000000000"},
        {"double 0", Value(0.0), Type::DOUBLE, 0, 0, 0.0f, 0.0, false, "0.0000000000000000"},
        {"bool true", Value(true), Type::BOOLEAN, 1, 1, 1.0f, 1.0, true, "true"},
        {"bool false", Value(false), Type::BOOLEAN, 0, 0, 0.0f, 0.0, false, "false"},
        {"text 12abc", Value("12abc"), Type::STRING, 12, 12, 12.0f, 12.0, true, "12abc"},
        {"text  -42", Value("  -42"), Type::STRING, 214, -42, -42.0f, -42.0, true, "  -42"},
        {"text 0", Value("0"), Type::STRING, 0, 0, 0.0f, 0.0, false, "0"},
        {"text false", Value("false"), Type::STRING, 0, 0, 0.0f, 0.0, false, "false"},
        {"text empty", Value(""), Type::STRING, 0, 0, 0.0f, 0.0, true, ""},
        {"text no", Value("no"), Type::STRING, 0, 0, 0.0f, 0.0, true, "no"},
        {"text FALSE", Value("FALSE"), Type::STRING, 0, 0, 0.0f, 0.0, true, "FALSE"},
        {"text 0.0", Value("0.0"), Type::STRING, 0, 0, 0.0f, 0.0, true, "0.0"},
        // Nine digits after the point: only seven of them count.
        {"text 3.141592653", Value("3.141592653"), Type::STRING, 3, 3, static_cast<float>(3.1415926), 3.1415926, true,
         "3.141592653"},
        {"text exponent", Value("-1.0000000e-05"), Type::STRING, 255, -1, static_cast<float>(-1e-05), -1e-05, true,
         "-1.0000000e-05"},
        {"text huge int", Value("99999999999"), Type::STRING, 255, INT_MAX, 99999999999.0f, 99999999999.0, true,
         "99999999999"},
        {"vector", Value(ValueVector{Value(1), Value("2")}), Type::VECTOR, 0, 0, 0.0f, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), Type::MAP, 0, 0, 0.0f, 0.0, false, ""},
        {"int-key map", Value(ValueMapIntKey{{3, Value(true)}}), Type::INT_KEY_MAP, 0, 0, 0.0f, 0.0, false, ""},
    };
}

TEST(ValueConversion, EveryKindThroughEveryConversion) {
    for (const auto& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getType(), c.type);
        // The cast matches the int column; without it the byte would be compared and printed as a
        // character type.
        EXPECT_EQ(static_cast<int>(c.value.asByte()), c.asByte);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        // Exact comparison is intended: the expected values are meant to be the very same floats,
        // so a result that is off by one rounding step fails.
        EXPECT_EQ(c.value.asFloat(), c.asFloat);
        EXPECT_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

// Runs every conversion and the description on a value, then checks that its kind and content are
// as before.
TEST(ValueConversion, ConversionsLeaveTheValueAlone) {
    for (const auto& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        // A separate copy taken first; comparing v with itself afterwards would prove nothing.
        const Value before = c.value;
        Value v = c.value;
        (void)v.asByte();
        (void)v.asInt();
        (void)v.asFloat();
        (void)v.asDouble();
        (void)v.asBool();
        (void)v.asString();
        (void)v.getDescription();
        EXPECT_EQ(v.getType(), c.type);
        EXPECT_EQ(v, before);
    }
}

// In C++ a plain cast to int is undefined when the floating value does not fit, so the conversion
// has to test the range first. Values that are too large or too small stop at INT_MAX or INT_MIN,
// infinities included, and NaN gives 0.
TEST(ValueConversion, FloatingValuesOutsideTheIntRangeSaturate) {
    const struct {
        double in;
        int out;
    } cases[] = {
        {3e9, INT_MAX},
        {-3e9, INT_MIN},
        {2147483647.9, INT_MAX},
        {-2147483648.9, INT_MIN},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {-std::numeric_limits<double>::infinity(), INT_MIN},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Value(c.in).asInt(), c.out);
        // Narrowing to float moves the edge rows: 2147483647.9 becomes 2147483648, one above
        // INT_MAX, and still has to saturate, while -2147483648.9 becomes exactly INT_MIN.
        EXPECT_EQ(Value(static_cast<float>(c.in)).asInt(), c.out);
    }
    // Text is held to the same limits; the conversion table covers the upper end and this line the
    // lower one.
    EXPECT_EQ(Value("-99999999999").asInt(), INT_MIN);
}

// Guards against cutting long numbers short: the first text has 27 characters and the second 29.
TEST(ValueConversion, WideNumbersKeepAllTheirDigitsInText) {
    EXPECT_EQ(Value(3e9).asString(), "3000000000.0000000000000000");
    // The nearest float to 1e20 is 100000002004087734272, and the text shows that exact value, not
    // a rounded one.
    EXPECT_EQ(Value(1e20f).asString(), "100000002004087734272.0000000");
    // INT_MIN has no positive counterpart in int, so formatting that negates the number first
    // would overflow here.
    EXPECT_EQ(Value(INT_MIN).asString(), "-2147483648");
}

// ---- construction and assignment ----------------------------------------------------

TEST(ValueConstruction, NullTextGivesTheEmptyString) {
    // The cast selects the const char* constructor. Building a std::string from a null pointer is
    // undefined, so null has to be caught before the text is made.
    const Value v(static_cast<const char*>(nullptr));
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "");

    // Starting from an integer shows that assigning null text still switches the kind to STRING
    // and does not leave the old 12 behind.
    Value w(12);
    w = static_cast<const char*>(nullptr);
    EXPECT_EQ(w.getType(), Type::STRING);
    EXPECT_EQ(w.asString(), "");
}

// Takes one value through a chain of kinds. Each assignment has to drop what the value held before
// and set the new kind, including the steps from one container to another.
TEST(ValueConstruction, AssignmentsChangeTheKind) {
    Value v("text");
    v = 5;
    EXPECT_EQ(v.getType(), Type::INTEGER);
    EXPECT_EQ(v.asInt(), 5);
    // Only the suffix differs between this assignment and the next double one: 1.25f has to give
    // FLOAT and 1.25 has to give DOUBLE.
    v = 1.25f;
    EXPECT_EQ(v.getType(), Type::FLOAT);
    v = 1.25;
    EXPECT_EQ(v.getType(), Type::DOUBLE);
    // A bool converts silently to int, so without an assignment of its own it could end up as
    // INTEGER.
    v = true;
    EXPECT_EQ(v.getType(), Type::BOOLEAN);
    v = static_cast<unsigned char>(9);
    EXPECT_EQ(v.getType(), Type::BYTE);
    v = ValueMap{{"k", Value(1)}};
    EXPECT_EQ(v.getType(), Type::MAP);
    EXPECT_EQ(v.asValueMap().at("k").asInt(), 1);
    v = ValueVector{Value(2)};
    EXPECT_EQ(v.getType(), Type::VECTOR);
    v = ValueMapIntKey{{4, Value(8)}};
    EXPECT_EQ(v.getType(), Type::INT_KEY_MAP);
    EXPECT_EQ(v.asIntKeyMap().at(4).asInt(), 8);
    v = std::string("back");
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "back");
    v = Value();
    EXPECT_TRUE(v.isNull());
}

// Checks only the receiving value; what is left in the source map after the move is not asserted.
TEST(ValueConstruction, MovingAMapInTakesItsEntries) {
    ValueMap source{{"a", Value("x")}};
    const Value v(std::move(source));
    EXPECT_EQ(v.getType(), Type::MAP);
    EXPECT_EQ(v.asValueMap().at("a").asString(), "x");
}

// Resetting to the kind already held changes nothing, so a caller may use it to make sure of a
// kind without losing data. Resetting to a different kind drops the content and starts from that
// kind's empty or zero value.
TEST(ValueConstruction, ResetToTheSameKindKeepsTheContent) {
    Value v(ValueVector{Value(1), Value(2)});
    v.reset(Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 2u);

    v.reset(Type::MAP);
    EXPECT_EQ(v.getType(), Type::MAP);
    EXPECT_TRUE(v.asValueMap().empty());

    v.reset(Type::INTEGER);
    EXPECT_EQ(v.asInt(), 0);

    // clear() goes back to no kind at all, unlike reset(), which leaves a value of the requested
    // kind.
    v.clear();
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.asString(), "");
}

TEST(ValueConstruction, NullConstantsAreEmpty) {
    EXPECT_TRUE(Value::Null.isNull());
    EXPECT_TRUE(kumo::ValueVectorNull.empty());
    EXPECT_TRUE(kumo::ValueMapNull.empty());
    EXPECT_TRUE(kumo::ValueMapIntKeyNull.empty());
}

// ---- copy and move ------------------------------------------------------------------

Value nestedMap() {
    // The map lies inside a vector that lies inside the outer map, so a copy has to go three
    // containers deep to be independent.
    ValueMap inner{{"n", Value(1)}};
    return Value(ValueMap{{"list", Value(ValueVector{Value("a"), Value(inner)})}, {"s", Value("text")}});
}

TEST(ValueCopy, ChangingACopiedMapLeavesTheSourceUnchanged) {
    const Value source = nestedMap();
    Value copy = source;
    // The three writes change a top-level entry, an entry three containers down, and the set of
    // keys. Storage shared at any of these levels would show up in the source.
    copy.asValueMap()["s"] = "changed";
    copy.asValueMap()["list"].asValueVector()[1].asValueMap()["n"] = 2;
    copy.asValueMap()["new"] = true;

    EXPECT_EQ(source.asValueMap().at("s").asString(), "text");
    EXPECT_EQ(source.asValueMap().at("list").asValueVector()[1].asValueMap().at("n").asInt(), 1);
    EXPECT_EQ(source.asValueMap().count("new"), 0u);
    EXPECT_EQ(source, nestedMap());
}

// Tries all 81 pairs of the nine values below, same kind onto same kind included, since replacing
// content in place and switching kinds may take different paths.
TEST(ValueCopy, CopyAssignmentOverAnyKindCopiesDeeply) {
    const Value kinds[] = {Value(),     Value(7),  Value(1.5f),           Value(2.5),
                           Value("s"), Value(true), Value(ValueVector{}), nestedMap(),
                           Value(ValueMapIntKey{{1, Value("one")}})};
    for (const auto& target : kinds) {
        for (const auto& source : kinds) {
            // Each pair starts from a new copy of the target, so the array stays intact for the
            // pairs that follow.
            Value v = target;
            v = source;
            EXPECT_EQ(v, source);
            EXPECT_EQ(v.getType(), source.getType());
        }
    }
}

// An assignment that frees the old content before reading the source would destroy the source too,
// because here both are the same object.
TEST(ValueCopy, SelfAssignmentKeepsTheContent) {
    Value v = nestedMap();
    // The const reference selects copy assignment; the move form is tried separately below.
    const Value& alias = v;
    v = alias;
    EXPECT_EQ(v, nestedMap());
    Value& same = v;  // a self-move as code meets it, through another name
    v = std::move(same);
    EXPECT_EQ(v, nestedMap());
    // The map being assigned is the one v itself owns, so it has to be copied or taken over before
    // v lets go of it.
    v = v.asValueMap();
    EXPECT_EQ(v, nestedMap());
}

// The source lives inside the target here. The new content has to be secured before the old is
// released, or the assignment reads freed memory. Copying, moving, text and bare containers are
// each tried.
TEST(ValueCopy, AssigningAPartOfItselfIsSafe) {
    Value v(ValueVector{Value("first"), Value(2)});
    // Refers into the vector that the next line replaces, so it must not be used after that
    // assignment.
    const Value& element = v.asValueVector()[0];
    v = element;
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "first");

    Value m = nestedMap();
    m = m.asValueMap()["list"];
    EXPECT_EQ(m.getType(), Type::VECTOR);
    EXPECT_EQ(m.asValueVector().size(), 2u);

    Value w = nestedMap();
    // The moved-from child is destroyed together with the map around it, so its content has to be
    // out before that map goes.
    w = std::move(w.asValueMap()["list"]);
    EXPECT_EQ(w.getType(), Type::VECTOR);
    EXPECT_EQ(w.asValueVector()[0].asString(), "a");

    Value s("hello");
    s = s.asString().c_str();
    EXPECT_EQ(s.asString(), "hello");

    Value n = nestedMap();
    // Same situation through the assignment that takes a bare vector, not a Value.
    n = n.asValueMap()["list"].asValueVector();
    EXPECT_EQ(n.asValueVector().size(), 2u);
}

// A moved-from value is not merely valid but empty, for move construction and move assignment
// alike. Reading the source after the move is therefore deliberate here.
TEST(ValueMove, TheSourceIsLeftEmpty) {
    Value source = nestedMap();
    const Value moved(std::move(source));
    EXPECT_EQ(moved, nestedMap());
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.asString(), "");

    Value target("was text");
    Value other(ValueVector{Value(1)});
    target = std::move(other);
    EXPECT_EQ(target.getType(), Type::VECTOR);
    EXPECT_TRUE(other.isNull());
    // An empty value has no text, so only the leading and trailing newline of the description
    // remain.
    EXPECT_EQ(other.getDescription(), "\n\n");
}

// When std::vector grows, it moves its elements only if their move constructor cannot throw;
// otherwise it copies those that can be copied. The static_asserts make a lost noexcept a build
// error, since the loops would still pass with copies.
TEST(ValueMove, MovesDoNotThrowSoVectorsMoveOnGrowth) {
    static_assert(std::is_nothrow_move_constructible_v<Value>);
    static_assert(std::is_nothrow_move_assignable_v<Value>);
    // Nothing is reserved, so adding 100 elements makes the vector grow several times.
    ValueVector values;
    for (int i = 0; i < 100; ++i) {
        values.emplace_back(std::to_string(i));
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(values[i].asInt(), i);
    }
}

// ---- containers of a value of another kind ------------------------------------------

TEST(ValueContainers, ReadingAContainerFromAnotherKindGivesTheEmptyConstant) {
    // The values are const so that the loop reaches the read-only accessors. The mutable ones
    // behave differently and are covered by the next test.
    const Value kinds[] = {Value(), Value(3), Value("text"), Value(ValueMap{{"a", Value(1)}}),
                           Value(ValueVector{Value(1)}), Value(ValueMapIntKey{{1, Value(1)}})};
    for (const auto& v : kinds) {
        SCOPED_TRACE(static_cast<int>(v.getType()));
        if (v.getType() != Type::VECTOR) {
            // Compares addresses, not content: the accessor has to return the shared constant
            // itself, not some other empty vector.
            EXPECT_EQ(&v.asValueVector(), &kumo::ValueVectorNull);
        }
        if (v.getType() != Type::MAP) {
            EXPECT_EQ(&v.asValueMap(), &kumo::ValueMapNull);
        }
        if (v.getType() != Type::INT_KEY_MAP) {
            EXPECT_EQ(&v.asIntKeyMap(), &kumo::ValueMapIntKeyNull);
        }
    }
}

// The mutable accessors return a reference even when the kind does not match. Writes through it
// must reach neither the value nor the shared constants.
TEST(ValueContainers, WritingThroughTheMutableFormOfAnotherKindReachesNothing) {
    Value v(42);
    v.asValueMap()["k"] = 1;
    v.asValueVector().emplace_back(2);
    v.asIntKeyMap()[3] = 3;

    EXPECT_EQ(v.getType(), Type::INTEGER);
    EXPECT_EQ(v.asInt(), 42);
    // v is not const, so these reads use the mutable accessors again. They show that entries
    // written earlier do not turn up in a later call.
    EXPECT_TRUE(v.asValueMap().empty());
    EXPECT_TRUE(v.asValueVector().empty());
    EXPECT_TRUE(v.asIntKeyMap().empty());
    // A write that landed here would appear in every later read of a container from a value of
    // another kind.
    EXPECT_TRUE(kumo::ValueMapNull.empty());
    EXPECT_TRUE(kumo::ValueVectorNull.empty());
    EXPECT_TRUE(kumo::ValueMapIntKeyNull.empty());
}

TEST(ValueContainers, TheMutableFormOfTheRightKindChangesTheValue) {
    Value v(ValueMap{});
    v.asValueMap()["k"] = "x";
    EXPECT_EQ(v.asValueMap().at("k").asString(), "x");
}

// ---- equality -----------------------------------------------------------------------

TEST(ValueEquality, KindAndContentMustMatch) {
    // Numbers of different kinds are never equal here, even 1 and 1.0. The row "float within
    // epsilon" uses the next float after 1, exactly FLT_EPSILON away, so a difference of that size
    // still counts as equal. Vectors compare in order, maps by key whatever the insertion order.
    const struct {
        const char* name;
        Value a;
        Value b;
        bool equal;
    } cases[] = {
        {"none", Value(), Value(), true},
        {"int", Value(3), Value(3), true},
        {"int differs", Value(3), Value(4), false},
        {"int vs double", Value(1), Value(1.0), false},
        {"int vs text", Value(1), Value("1"), false},
        {"byte", Value(static_cast<unsigned char>(1)), Value(static_cast<unsigned char>(1)), true},
        {"float within epsilon", Value(1.0f), Value(1.0f + 1.1920929e-7f), true},
        {"float apart", Value(1.0f), Value(1.001f), false},
        {"double", Value(0.25), Value(0.25), true},
        {"bool", Value(true), Value(false), false},
        {"text", Value("a"), Value(std::string("a")), true},
        {"vector order", Value(ValueVector{Value(1), Value(2)}), Value(ValueVector{Value(2), Value(1)}), false},
        {"vector length", Value(ValueVector{Value(1)}), Value(ValueVector{Value(1), Value(1)}), false},
        {"map any order", Value(ValueMap{{"a", Value(1)}, {"b", Value(2)}}),
         Value(ValueMap{{"b", Value(2)}, {"a", Value(1)}}), true},
        {"map value differs", Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"a", Value(2)}}), false},
        {"map key differs", Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"b", Value(1)}}), false},
        {"int-key map", Value(ValueMapIntKey{{1, Value("x")}}), Value(ValueMapIntKey{{1, Value("x")}}), true},
        {"nested", nestedMap(), nestedMap(), true},
        {"empty map vs empty vector", Value(ValueMap{}), Value(ValueVector{}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Swapping the operands catches a comparison that looks at one side only, such as one that
        // checks the keys of the left map alone.
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

// ---- description --------------------------------------------------------------------

TEST(ValueDescription, GivesTheExactTexts) {
    // No map in these rows has more than one entry, so the expected texts do not depend on the
    // order in which a map is walked.
    const struct {
        const char* name;
        Value value;
        std::string text;
    } cases[] = {
        {"none", Value(), "\n\n"},
        {"int", Value(1), "\n1\n"},
        {"float", Value(1.5f), "\n1.5000000\n"},
        {"text", Value("hi"), "\nhi\n"},
        {"empty vector", Value(ValueVector{}), "\n[\n]\n"},
        {"empty map", Value(ValueMap{}), "\n{\n}\n"},
        {"map", Value(ValueMap{{"a", Value(1)}}), "\n{\n\ta: 1\n}\n"},
        {"map holding a vector", Value(ValueMap{{"v", Value(ValueVector{Value(1), Value("x")})}}),
         "\n{\n\tv: \n\t[\n\t\t0: 1\n\t\t1: x\n\t]\n}\n"},
        {"vector holding a map", Value(ValueVector{Value(0.5f), Value(ValueMap{{"k", Value(true)}})}),
         "\n[\n\t0: 0.5000000\n\t1: \n\t{\n\t\tk: true\n\t}\n]\n"},
        {"int-key map", Value(ValueMapIntKey{{-7, Value("s")}}), "\n{\n\t-7: s\n}\n"},
        {"three levels", Value(ValueVector{Value(ValueVector{Value(ValueVector{Value(2.0)})})}),
         "\n[\n\t0: \n\t[\n\t\t0: \n\t\t[\n\t\t\t0: 2.0000000000000000\n\t\t]\n\t]\n]\n"},
        {"empty inside", Value(ValueVector{Value(), Value(ValueMap{})}), "\n[\n\t0: \n\t1: \n\t{\n\t}\n]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getDescription(), c.text);
    }
}

}  // namespace
