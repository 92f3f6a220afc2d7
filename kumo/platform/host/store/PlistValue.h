#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace host {

/// One value of a property list: dictionary, array, string, integer, real, boolean, date
/// or data. The host's own small variant; the engine converts it into its values.
///
/// The conversions (`boolValue`, `intValue`, ...) answer as the phone's number and string
/// objects do, which is what its user-defaults database hands back.
class PlistValue {
public:
    enum class Type { Dictionary, Array, String, Integer, Real, Boolean, Date, Data };

    /// A point in time, in whole seconds since the Unix epoch (UTC).
    struct Date {
        int64_t secondsSinceEpoch = 0;
        bool operator==(const Date&) const = default;
    };
    using Dictionary = std::map<std::string, PlistValue>;  // keys in byte order
    using Array = std::vector<PlistValue>;
    using Bytes = std::vector<uint8_t>;

    /// An empty dictionary.
    PlistValue();
    PlistValue(Dictionary value);
    PlistValue(Array value);
    PlistValue(std::string value);
    PlistValue(const char* value);
    PlistValue(int value);
    PlistValue(long value);
    PlistValue(long long value);
    PlistValue(double value);
    PlistValue(bool value);
    PlistValue(Date value);
    PlistValue(Bytes value);

    Type type() const;
    bool operator==(const PlistValue& other) const;

    /// The value itself when it has that type, else null.
    const Dictionary* asDictionary() const;
    Dictionary* asDictionary();
    const Array* asArray() const;
    Array* asArray();
    const std::string* asString() const;
    const int64_t* asInteger() const;
    const double* asReal() const;
    const bool* asBoolean() const;
    const Date* asDate() const;
    const Bytes* asData() const;

    /// Numbers: not zero. Strings: true when, after white space, an optional sign and
    /// leading zeros, the text starts with Y, y, T, t or a digit 1 to 9. Others: false.
    bool boolValue() const;
    /// Numbers and numeric text as a signed 32-bit value: integers wrap to their low 32
    /// bits, reals and text saturate at the range's ends (not-a-number is 0). Others: 0.
    int32_t intValue() const;
    /// The same as a signed 64-bit value (integers need no wrapping).
    int64_t integerValue() const;
    /// Numbers and numeric text as a double; 0 for text without a number and for others.
    double doubleValue() const;
    /// doubleValue as a float (out-of-range values become infinities).
    float floatValue() const;
    /// Strings themselves and the text of numbers ("1"/"0" for booleans, the shortest text
    /// that reads back as the same real); nothing for the other types.
    std::optional<std::string> stringValue() const;

private:
    std::variant<Dictionary, Array, std::string, int64_t, double, bool, Date, Bytes> _value;
};

}  // namespace host
