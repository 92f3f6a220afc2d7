#pragma once
// kumo::Value: the engine's variant value, and the containers of values.

#include <string>
#include <unordered_map>
#include <vector>

namespace kumo {

class Value;

/// A growable array of values, in order.
using ValueVector = std::vector<Value>;
/// A hash map from string keys to values; its iteration order carries no meaning.
using ValueMap = std::unordered_map<std::string, Value>;
/// A hash map from signed 32-bit keys to values.
using ValueMapIntKey = std::unordered_map<int, Value>;

/// Empty containers, for operations that must return a reference to "nothing".
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

/// One value that is empty, a byte, an integer, a float, a double, a boolean, a string,
/// a vector of values, a map from strings to values or a map from integers to values.
/// A plain value type (not a kumo::Ref): a value owns what it holds, and copying a value
/// copies its string or container deeply. Moving hands the content over without
/// allocating and leaves the source empty.
class Value {
public:
    /// The kinds of value. The numbers are part of the interface.
    enum class Type : int {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    /// A process-wide empty value.
    static const Value Null;

    /// NONE.
    Value();
    /// BYTE.
    explicit Value(unsigned char v);
    /// INTEGER.
    explicit Value(int v);
    /// FLOAT.
    explicit Value(float v);
    /// DOUBLE.
    explicit Value(double v);
    /// BOOLEAN.
    explicit Value(bool v);
    /// STRING; a null pointer gives the empty text.
    explicit Value(const char* v);
    /// STRING, a copy (or the moved text).
    explicit Value(const std::string& v);
    explicit Value(std::string&& v);
    /// VECTOR, a copy (or the moved elements).
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    /// MAP, a copy (or the moved entries).
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    /// INT_KEY_MAP, a copy (or the moved entries).
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);

    /// Starts as NONE, then copy assignment.
    Value(const Value& other);
    /// Starts as NONE, then move assignment.
    Value(Value&& other) noexcept;

    ~Value();

    /// Nothing when it is the same object; otherwise reset to the other's kind and copy
    /// its content deeply.
    Value& operator=(const Value& other);
    /// Nothing when it is the same object; otherwise clear, take the other's content and
    /// kind, and leave the other NONE. Allocates nothing.
    Value& operator=(Value&& other) noexcept;

    Value& operator=(unsigned char v);
    /// Clears first when the kind is not INTEGER, then stores the number.
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    /// Reset to STRING, then the text; a null pointer stores the empty text.
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(std::string&& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    /// Reset to MAP, then the map is copied in (nothing when it is the value's own map).
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    /// Same kind and equal content. FLOAT values compare with an absolute tolerance of
    /// FLT_EPSILON, DOUBLE values with DBL_EPSILON; containers compare element by element
    /// (maps by key, whatever their iteration order).
    bool operator==(const Value& other) const;

    /// Conversions; they never change the value.
    /// BYTE: the byte; INTEGER: its low 8 bits; FLOAT, DOUBLE: truncated toward zero
    /// and then reduced to the low 8 bits; BOOLEAN: 1 or 0; STRING: atoi of the text,
    /// then the low 8 bits; other kinds: 0.
    unsigned char asByte() const;
    /// BYTE: 0-255; FLOAT, DOUBLE: truncated toward zero (saturated at the int range,
    /// NaN gives 0); BOOLEAN: 1 or 0; STRING: atoi of the text (saturated); others: 0.
    int asInt() const;
    /// STRING: kumo::utils::atof of the text, converted to the nearest float.
    float asFloat() const;
    /// STRING: kumo::utils::atof of the text.
    double asDouble() const;
    /// STRING: false only for exactly "0" and exactly "false"; other kinds: not zero.
    bool asBool() const;
    /// FLOAT: fixed-point with 7 digits after the point; DOUBLE: 16 digits; BYTE: one
    /// character; BOOLEAN: "true"/"false"; NONE and containers: "".
    std::string asString() const;

    /// The owned vector, map or integer-key map. On a value of another kind the
    /// read-only forms return the matching empty constant (ValueVectorNull, ValueMapNull,
    /// ValueMapIntKeyNull); the mutable forms return an empty scratch container of this
    /// thread, emptied on every such call, whose changes reach no value.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    /// True for NONE.
    bool isNull() const { return _type == Type::NONE; }
    Type getType() const { return _type; }

    /// "\n" followed by the description of the value at depth 0: a scalar or string gives
    /// asString and "\n"; a vector gives "[\n", one line per element ("<tabs><index>: "
    /// and the element's description one level deeper) and "]\n"; maps the same with
    /// "{", the key and "}". Containers below depth 0 start on a new line; each line is
    /// indented by one tab per level.
    std::string getDescription() const;

    /// Deletes the owned string or container, zeroes the union and sets NONE.
    void clear();
    /// Nothing when the kind is already `type` (the content stays); otherwise clear,
    /// then allocate an empty string or container for the kinds that own one.
    void reset(Type type);

private:
    union Field {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    void zeroField();

    Field _field;
    Type _type;
};

}  // namespace kumo
