/*
 * Keeps one property-list value in a variant and converts it on request. The constructors pick the
 * alternative, and the `as...` accessors hand out a pointer to it, or null when another one is
 * held. The conversions probe with those accessors and answer from the first that matches, never
 * changing the value. Text goes through helpers that read a number at its start and ignore what
 * follows; reals turned into integers are first brought into range.
 */
#include "kumo/platform/host/store/PlistValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace host {

namespace {

// A fixed set instead of `std::isspace`, whose answer follows the locale and which is undefined
// for negative char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Answers `text.size()` when nothing but white space is left, so callers compare the index with
// the size before reading there.
size_t skipSpace(const std::string& text, size_t i) {
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    return i;
}

// The leading decimal integer of a text, saturated to [low, high]; 0 when there is none.
int64_t leadingInteger(const std::string& text, int64_t low, int64_t high) {
    size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (negative) {
            // Tested before multiplying, since signed overflow is undefined. Negative numbers are
            // built downwards because `low` has no positive counterpart: for 32 bits, -214748364
            // followed by 8 gives exactly -2147483648, while a 9 there returns `low`.
            if (value < (low + digit) / 10) {
                return low;
            }
            value = value * 10 - digit;
        } else {
            if (value > (high - digit) / 10) {
                return high;
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

// The leading number of a text as strtod reads it in the C locale; 0 when there is none.
double leadingReal(const std::string& text) {
    size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0.0;
    // `from_chars` takes neither leading white space nor a plus sign, so both were passed above;
    // it reads a decimal point whatever the locale is.
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large becomes infinite, too small becomes zero, as strtod does.
        const std::string rest = text.substr(i, static_cast<size_t>(result.ptr - (text.data() + i)));
        // `rest` ends where the matched number does, so an e in the text after it is not taken for
        // an exponent.
        const size_t e = rest.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < rest.size() && rest[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

// Not-a-number goes first: it fails both range comparisons and would reach the cast, which is
// undefined for it. What passes the checks is cut towards zero, so 2147483647.5 becomes 2147483647
// with 32-bit bounds.
int64_t saturate(double value, int64_t low, int64_t high) {
    if (std::isnan(value)) {
        return 0;
    }
    // Bounds compared as doubles: high + 1 is a power of two and exact.
    if (value >= static_cast<double>(high) + 1.0) {
        return high;
    }
    if (value <= static_cast<double>(low)) {
        return low;
    }
    return static_cast<int64_t>(value);
}

}  // namespace

PlistValue::PlistValue() : _value(Dictionary{}) {}
PlistValue::PlistValue(Dictionary value) : _value(std::move(value)) {}
PlistValue::PlistValue(Array value) : _value(std::move(value)) {}
PlistValue::PlistValue(std::string value) : _value(std::move(value)) {}
// Without this overload a string literal would become a boolean, as pointer to bool is a built-in
// conversion and wins over one to `std::string`. Null gives an empty string.
PlistValue::PlistValue(const char* value) : _value(std::string(value == nullptr ? "" : value)) {}
// Integers are all stored as `int64_t`. Separate overloads keep a plain `int` argument from being
// ambiguous between the wider integers, double and bool.
PlistValue::PlistValue(int value) : _value(static_cast<int64_t>(value)) {}
PlistValue::PlistValue(long value) : _value(static_cast<int64_t>(value)) {}
PlistValue::PlistValue(long long value) : _value(static_cast<int64_t>(value)) {}
PlistValue::PlistValue(double value) : _value(value) {}
PlistValue::PlistValue(bool value) : _value(value) {}
PlistValue::PlistValue(Date value) : _value(value) {}
PlistValue::PlistValue(Bytes value) : _value(std::move(value)) {}

// The cast relies on `Type` listing its names in the order of the variant's alternatives; a change
// to one needs the same change in the other.
PlistValue::Type PlistValue::type() const { return static_cast<Type>(_value.index()); }

// The alternatives must match before contents are compared: integer 1 equals neither real 1.0 nor
// true. A real holding not-a-number is unequal even to itself.
bool PlistValue::operator==(const PlistValue& other) const { return _value == other._value; }

const PlistValue::Dictionary* PlistValue::asDictionary() const { return std::get_if<Dictionary>(&_value); }
PlistValue::Dictionary* PlistValue::asDictionary() { return std::get_if<Dictionary>(&_value); }
const PlistValue::Array* PlistValue::asArray() const { return std::get_if<Array>(&_value); }
PlistValue::Array* PlistValue::asArray() { return std::get_if<Array>(&_value); }
const std::string* PlistValue::asString() const { return std::get_if<std::string>(&_value); }
const int64_t* PlistValue::asInteger() const { return std::get_if<int64_t>(&_value); }
const double* PlistValue::asReal() const { return std::get_if<double>(&_value); }
const bool* PlistValue::asBoolean() const { return std::get_if<bool>(&_value); }
const PlistValue::Date* PlistValue::asDate() const { return std::get_if<Date>(&_value); }
const PlistValue::Bytes* PlistValue::asData() const { return std::get_if<Bytes>(&_value); }

bool PlistValue::boolValue() const {
    if (const bool* b = asBoolean()) {
        return *b;
    }
    if (const int64_t* i = asInteger()) {
        return *i != 0;
    }
    if (const double* d = asReal()) {
        return *d != 0.0;
    }
    if (const std::string* s = asString()) {
        size_t i = skipSpace(*s, 0);
        if (i < s->size() && ((*s)[i] == '+' || (*s)[i] == '-')) {
            ++i;
        }
        // Only the first character after the zeros decides: "-007" is true through its 7, but
        // "0.5" stops at the point and is false, although `doubleValue` gives 0.5.
        while (i < s->size() && (*s)[i] == '0') {
            ++i;
        }
        if (i >= s->size()) {
            return false;
        }
        const char c = (*s)[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

// Stored integers and text part ways past 32 bits: the integer 2147483648 wraps to -2147483648,
// while the text "2147483648" stops at 2147483647.
int32_t PlistValue::intValue() const {
    if (const int64_t* i = asInteger()) {
        // Keep the low 32 bits, as a narrowing of the stored number does.
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*i)));
    }
    constexpr int64_t low = std::numeric_limits<int32_t>::min();
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    if (const double* d = asReal()) {
        return static_cast<int32_t>(saturate(*d, low, high));
    }
    if (const std::string* s = asString()) {
        return static_cast<int32_t>(leadingInteger(*s, low, high));
    }
    if (const bool* b = asBoolean()) {
        return *b ? 1 : 0;
    }
    return 0;
}

int64_t PlistValue::integerValue() const {
    if (const int64_t* i = asInteger()) {
        return *i;
    }
    constexpr int64_t low = std::numeric_limits<int64_t>::min();
    constexpr int64_t high = std::numeric_limits<int64_t>::max();
    if (const double* d = asReal()) {
        return saturate(*d, low, high);
    }
    // Digits are gathered as integers, not through a double, so "9007199254740993" keeps its last
    // digit.
    if (const std::string* s = asString()) {
        return leadingInteger(*s, low, high);
    }
    if (const bool* b = asBoolean()) {
        return *b ? 1 : 0;
    }
    return 0;
}

double PlistValue::doubleValue() const {
    if (const double* d = asReal()) {
        return *d;
    }
    if (const int64_t* i = asInteger()) {
        // Integers beyond 2^53 in size may be rounded to the nearest double.
        return static_cast<double>(*i);
    }
    if (const bool* b = asBoolean()) {
        return *b ? 1.0 : 0.0;
    }
    if (const std::string* s = asString()) {
        return leadingReal(*s);
    }
    return 0.0;
}

float PlistValue::floatValue() const {
    const double d = doubleValue();
    constexpr double max = std::numeric_limits<float>::max();
    // Checked by hand because narrowing a double outside float's range is undefined. Not-a-number
    // fails both comparisons and stays not-a-number.
    if (d > max) {
        return std::numeric_limits<float>::infinity();
    }
    if (d < -max) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(d);
}

std::optional<std::string> PlistValue::stringValue() const {
    if (const std::string* s = asString()) {
        return *s;
    }
    if (const int64_t* i = asInteger()) {
        return std::to_string(*i);
    }
    if (const bool* b = asBoolean()) {
        return std::string(*b ? "1" : "0");
    }
    if (const double* d = asReal()) {
        if (std::isnan(*d)) {
            return std::string("nan");
        }
        if (std::isinf(*d)) {
            return std::string(*d > 0 ? "inf" : "-inf");
        }
        char buffer[64];
        // Without a format or precision, `to_chars` writes the shortest text that reads back the
        // same, at most 24 characters for a double, so the buffer suffices. It adds no terminating
        // zero, hence the end taken from `result.ptr`. A real 1.0 becomes "1", the same text as
        // the integer.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, result.ptr);
    }
    return std::nullopt;
}

}  // namespace host
