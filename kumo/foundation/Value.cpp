/*
 * Holds one value of changeable kind as a type tag plus a union: scalars lie in the union itself,
 * while a string, vector or map is a heap object owned through the pointer stored there. The tag
 * decides which member may be read, and a pointer kind has a non-null pointer, which the readers
 * follow unchecked. Constructors zero the union and fill it; assignments first secure the source,
 * then give up the old content through clear or reset. The conversions switch on the tag and fall
 * back to zero, false or empty text for kinds they cannot convert.
 */
#include "kumo/foundation/Value.h"

#include "kumo/foundation/NumberUtils.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kumo {

// The const container accessors return these three by reference when the kind does not match, so
// such a reference stays valid without belonging to the value asked.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace {

/// Truncation toward zero, saturated at the int range; NaN gives 0.
int truncToInt(double v) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it,
    // so it is caught first.
    if (std::isnan(v)) {
        return 0;
    }
    // The bound is INT_MAX + 1, which a double holds exactly: 2147483647.9 passes and truncates to
    // 2147483647, while 2147483648.0 saturates.
    if (v >= 2147483648.0) {
        return INT_MAX;
    }
    // Truncation goes toward zero, so -2147483648.5 still becomes a valid INT_MIN; only from
    // -2147483649 down is the cast out of range.
    if (v <= -2147483649.0) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

/// The C library's atoi reading (white space, sign, leading decimal digits), saturated
/// at the int range instead of overflowing.
int textToInt(const std::string& text) {
    // Reading stops at the first character that is not a digit: "12abc" gives 12 and "abc" gives
    // 0. strtol saturates at the range of long, so the checks below matter where long is wider
    // than int; where it is the same size, the result is already saturated.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

/// Fixed-point notation with `digits` digits after the point, independent of the locale.
template <typename T>
std::string fixedText(T v, int digits) {
    // Room for the longest case: the largest double has 309 digits before the point, and a sign,
    // the point and 16 decimals bring it to 327 characters.
    char buffer[512];
    // to_chars writes no terminating zero, so the string below is built from the range that ends
    // at result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, digits);
    if (result.ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, result.ptr);
}

void appendTabs(std::string& out, int depth) { out.append(static_cast<size_t>(depth), '\t'); }

// Appends the value as indented text, calling itself for elements; each branch ends with a
// newline, so the caller never adds one. At depth 1 an integer element 7 at index 0 reads "\t0:
// 7\n".
void describe(const Value& v, int depth, std::string& out) {
    switch (v.getType()) {
        case Value::Type::VECTOR: {
            // A nested container follows its parent's "key: " on the same line, so it breaks the
            // line before its bracket. The outermost one has no such prefix; getDescription has
            // already written its leading newline.
            if (depth > 0) {
                out += '\n';
            }
            appendTabs(out, depth);
            out += "[\n";
            int i = 0;
            for (const auto& element : v.asValueVector()) {
                appendTabs(out, depth + 1);
                out += std::to_string(i);
                out += ": ";
                describe(element, depth + 1, out);
                ++i;
            }
            appendTabs(out, depth);
            out += "]\n";
            break;
        }
        case Value::Type::MAP: {
            if (depth > 0) {
                out += '\n';
            }
            appendTabs(out, depth);
            out += "{\n";
            for (const auto& [key, element] : v.asValueMap()) {
                appendTabs(out, depth + 1);
                out += key;
                out += ": ";
                describe(element, depth + 1, out);
            }
            appendTabs(out, depth);
            out += "}\n";
            break;
        }
        case Value::Type::INT_KEY_MAP: {
            if (depth > 0) {
                out += '\n';
            }
            appendTabs(out, depth);
            out += "{\n";
            for (const auto& [key, element] : v.asIntKeyMap()) {
                appendTabs(out, depth + 1);
                out += std::to_string(key);
                out += ": ";
                describe(element, depth + 1, out);
            }
            appendTabs(out, depth);
            out += "}\n";
            break;
        }
        // Scalars and strings use their asString text. NONE has no text and leaves just the
        // newline.
        default:
            out += v.asString();
            out += '\n';
            break;
    }
}

// Gives the non-const accessors something to return when the kind does not match. There is one
// container per type and thread, shared by all values.
template <typename Container>
Container& scratch() {
    thread_local Container empty;
    // Emptied at each call, so whatever a caller wrote through an earlier mismatched access is
    // gone, and a reference kept from that access now sees an empty container.
    empty.clear();
    return empty;
}

}  // namespace

// ---- construction -------------------------------------------------------------------

Value::Value() : _type(Type::NONE) { zeroField(); }

// Zeroing comes before the member is set, so the union bytes that a one-byte member does not cover
// are zero too. The other scalar constructors follow the same order.
Value::Value(unsigned char v) : _type(Type::BYTE) {
    zeroField();
    _field.byteVal = v;
}

Value::Value(int v) : _type(Type::INTEGER) {
    zeroField();
    _field.intVal = v;
}

Value::Value(float v) : _type(Type::FLOAT) {
    zeroField();
    _field.floatVal = v;
}

Value::Value(double v) : _type(Type::DOUBLE) {
    zeroField();
    _field.doubleVal = v;
}

Value::Value(bool v) : _type(Type::BOOLEAN) {
    zeroField();
    _field.boolVal = v;
}

// A null pointer makes an empty STRING value, not a NONE one, so the string pointer is valid
// either way.
Value::Value(const char* v) : _type(Type::STRING) {
    zeroField();
    _field.strVal = v != nullptr ? new std::string(v) : new std::string();
}

Value::Value(const std::string& v) : _type(Type::STRING) {
    zeroField();
    _field.strVal = new std::string(v);
}

// The string object itself is new; just the text moves into it, and the caller keeps its own,
// moved-from string. The rvalue container constructors work alike.
Value::Value(std::string&& v) : _type(Type::STRING) {
    zeroField();
    _field.strVal = new std::string(std::move(v));
}

Value::Value(const ValueVector& v) : _type(Type::VECTOR) {
    zeroField();
    _field.vectorVal = new ValueVector(v);
}

Value::Value(ValueVector&& v) : _type(Type::VECTOR) {
    zeroField();
    _field.vectorVal = new ValueVector(std::move(v));
}

Value::Value(const ValueMap& v) : _type(Type::MAP) {
    zeroField();
    _field.mapVal = new ValueMap(v);
}

Value::Value(ValueMap&& v) : _type(Type::MAP) {
    zeroField();
    _field.mapVal = new ValueMap(std::move(v));
}

Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) {
    zeroField();
    _field.intKeyMapVal = new ValueMapIntKey(v);
}

Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP) {
    zeroField();
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

// The value must be a valid NONE before the assignment runs: reset and clear look at the tag to
// decide what to delete, and an unset one could make them delete a stray pointer.
Value::Value(const Value& other) : _type(Type::NONE) {
    zeroField();
    *this = other;
}

// Starts as NONE for the same reason, then takes over the other's pointer without allocating.
// Being noexcept lets std::vector move its elements, not copy them, when it grows.
Value::Value(Value&& other) noexcept : _type(Type::NONE) {
    zeroField();
    *this = std::move(other);
}

Value::~Value() { clear(); }

// ---- assignment ---------------------------------------------------------------------

Value& Value::operator=(const Value& other) {
    // Assigning a value to itself would otherwise copy its whole content for nothing.
    if (this == &other) {
        return *this;
    }
    // The other value may live inside this value's string or container: its content is
    // copied out before this value lets go of what it holds.
    const Type type = other._type;
    switch (type) {
        case Type::STRING: {
            std::string copy(*other._field.strVal);
            // When the kind already matches, reset keeps the present string and the move below
            // replaces its text; otherwise it frees the old content and allocates an empty string
            // to move into.
            reset(Type::STRING);
            *_field.strVal = std::move(copy);
            break;
        }
        case Type::VECTOR: {
            // With a vector holding a vector, assigning element 0 to the outer value destroys that
            // element as the outer content is replaced. The deep copy is independent of it by
            // then.
            ValueVector copy(*other._field.vectorVal);
            reset(Type::VECTOR);
            *_field.vectorVal = std::move(copy);
            break;
        }
        case Type::MAP: {
            ValueMap copy(*other._field.mapVal);
            reset(Type::MAP);
            *_field.mapVal = std::move(copy);
            break;
        }
        case Type::INT_KEY_MAP: {
            ValueMapIntKey copy(*other._field.intKeyMapVal);
            reset(Type::INT_KEY_MAP);
            *_field.intKeyMapVal = std::move(copy);
            break;
        }
        default: {
            // NONE and the scalar kinds: the union is the whole content.
            const Field field = other._field;
            // This may destroy other, which is why its kind and union were read beforehand.
            // Assigning element 0 of the vector [7] to the vector itself saves 7, deletes the
            // vector here, and ends as INTEGER 7.
            reset(type);
            _field = field;
            break;
        }
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // Take the other's content before letting go of ours: the other may live inside it.
    const Field field = other._field;
    const Type type = other._type;
    // The other gives up ownership before clear runs. If it lives inside our container, clear
    // destroys it, and its destructor would delete the content just taken were its tag still set.
    // It is left as a usable NONE value.
    other.zeroField();
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

Value& Value::operator=(unsigned char v) {
    reset(Type::BYTE);
    _field.byteVal = v;
    return *this;
}

// Works as reset does for a scalar kind: old content is freed if the kind differs, and nothing
// needs allocating. The argument is passed by value, so it survives the clearing even if it was
// read from this value's own content.
Value& Value::operator=(int v) {
    if (_type != Type::INTEGER) {
        clear();
    }
    _type = Type::INTEGER;
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v) {
    reset(Type::FLOAT);
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v) {
    reset(Type::DOUBLE);
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v) {
    reset(Type::BOOLEAN);
    _field.boolVal = v;
    return *this;
}

// Null gives an empty STRING value, as in the constructor.
Value& Value::operator=(const char* v) {
    // v may point into this value's own text: the text is copied first.
    std::string copy = v != nullptr ? std::string(v) : std::string();
    reset(Type::STRING);
    *_field.strVal = std::move(copy);
    return *this;
}

// The sources below may live inside this value's own content: each is copied (or moved)
// out before reset lets go of that content. Assigning a value's own string or container
// to it changes nothing.

Value& Value::operator=(const std::string& v) {
    std::string copy(v);
    reset(Type::STRING);
    *_field.strVal = std::move(copy);
    return *this;
}

// No identity check is needed: were v this value's own string, its text would move to the local,
// reset would keep the string object, and the text would move back.
Value& Value::operator=(std::string&& v) {
    std::string taken(std::move(v));
    reset(Type::STRING);
    *_field.strVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueVector& v) {
    // The tag is tested first because the pointer member means something only for that kind. The
    // same object on both sides needs no copy; a vector nested deeper has another address and
    // takes the path through the local copy.
    if (_type == Type::VECTOR && _field.vectorVal == &v) {
        return *this;
    }
    ValueVector copy(v);
    reset(Type::VECTOR);
    *_field.vectorVal = std::move(copy);
    return *this;
}

Value& Value::operator=(ValueVector&& v) {
    if (_type == Type::VECTOR && _field.vectorVal == &v) {
        return *this;
    }
    // v may sit inside one of the elements that the assignment below destroys, so its content
    // moves to a local first.
    ValueVector taken(std::move(v));
    reset(Type::VECTOR);
    *_field.vectorVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueMap& v) {
    if (_type == Type::MAP && _field.mapVal == &v) {
        return *this;
    }
    ValueMap copy(v);
    reset(Type::MAP);
    *_field.mapVal = std::move(copy);
    return *this;
}

Value& Value::operator=(ValueMap&& v) {
    if (_type == Type::MAP && _field.mapVal == &v) {
        return *this;
    }
    ValueMap taken(std::move(v));
    reset(Type::MAP);
    *_field.mapVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) {
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal == &v) {
        return *this;
    }
    ValueMapIntKey copy(v);
    reset(Type::INT_KEY_MAP);
    *_field.intKeyMapVal = std::move(copy);
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v) {
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal == &v) {
        return *this;
    }
    ValueMapIntKey taken(std::move(v));
    reset(Type::INT_KEY_MAP);
    *_field.intKeyMapVal = std::move(taken);
    return *this;
}

// ---- equality -----------------------------------------------------------------------

bool Value::operator==(const Value& other) const {
    // The same object is equal to itself whatever it holds, even a NaN that would fail the
    // comparison below.
    if (this == &other) {
        return true;
    }
    // Kinds are never converted for a comparison: INTEGER 1 and DOUBLE 1.0 are different values.
    if (_type != other._type) {
        return false;
    }
    switch (_type) {
        case Type::NONE:
            return true;
        case Type::BYTE:
            return _field.byteVal == other._field.byteVal;
        case Type::INTEGER:
            return _field.intVal == other._field.intVal;
        case Type::FLOAT:
            // The tolerance is absolute, about 1.2e-7, and not scaled to the operands: 0.0f equals
            // 1e-8f, while from 2.0f upward neighbouring floats lie further apart than that, so
            // finite values must match exactly.
            return std::fabs(_field.floatVal - other._field.floatVal) <= FLT_EPSILON;
        case Type::DOUBLE:
            return std::fabs(_field.doubleVal - other._field.doubleVal) <= DBL_EPSILON;
        case Type::BOOLEAN:
            return _field.boolVal == other._field.boolVal;
        case Type::STRING:
            return *_field.strVal == *other._field.strVal;
        case Type::VECTOR:
            // Containers compare through their own ==, which comes back to this operator for each
            // pair of values, so the tolerance for floating-point numbers applies inside them too.
            return *_field.vectorVal == *other._field.vectorVal;
        case Type::MAP:
            return *_field.mapVal == *other._field.mapVal;
        case Type::INT_KEY_MAP:
            return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    return false;
}

// ---- conversions --------------------------------------------------------------------

unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
        case Type::FLOAT:
        case Type::DOUBLE:
        case Type::STRING:
            // Goes through asInt and keeps the low eight bits, without saturating: 300 and the
            // text "300" give 44, and -1 gives 255.
            return static_cast<unsigned char>(static_cast<unsigned int>(asInt()) & 0xFFu);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        default:
            return 0;
    }
}

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            // A float widens to double exactly, so the one saturating helper serves both kinds.
            return truncToInt(_field.floatVal);
        case Type::DOUBLE:
            return truncToInt(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return textToInt(*_field.strVal);
        default:
            return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::BYTE:
            return static_cast<float>(_field.byteVal);
        case Type::INTEGER:
            // A float holds whole numbers exactly up to 16777216; beyond that the result may be
            // rounded, as 16777217 is to 16777216.
            return static_cast<float>(_field.intVal);
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return static_cast<float>(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0f : 0.0f;
        case Type::STRING:
            // Uses the same text reader as asDouble, then narrows the result to float.
            return static_cast<float>(utils::atof(_field.strVal->c_str()));
        default:
            return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE:
            return static_cast<double>(_field.byteVal);
        case Type::INTEGER:
            return static_cast<double>(_field.intVal);
        case Type::FLOAT:
            return static_cast<double>(_field.floatVal);
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            return utils::atof(_field.strVal->c_str());
        default:
            return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal != 0;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::FLOAT:
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::STRING:
            // Only these two exact spellings are false; the match is case-sensitive and not
            // numeric, so "FALSE" and "0.0" read as true.
            return !(*_field.strVal == "0" || *_field.strVal == "false");
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::STRING:
            return *_field.strVal;
        case Type::BYTE:
            // A byte becomes the character with that code, not its digits: 65 gives "A", whereas
            // INTEGER 65 gives "65".
            return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER:
            return std::to_string(_field.intVal);
        case Type::FLOAT:
            // The number of decimals is fixed, so trailing zeros stay: 1.5f gives "1.5000000". A
            // double has 16 decimals.
            return fixedText(_field.floatVal, 7);
        case Type::DOUBLE:
            return fixedText(_field.doubleVal, 16);
        case Type::BOOLEAN:
            return _field.boolVal ? "true" : "false";
        // NONE and the containers have no string form here; getDescription is what writes out a
        // container's elements.
        default:
            return std::string();
    }
}

// ---- container access ---------------------------------------------------------------

ValueVector& Value::asValueVector() {
    // On a mismatch the value keeps its kind and content: elements added to the returned scratch
    // vector never reach it. To turn a value into a vector, assign one to it first.
    return _type == Type::VECTOR ? *_field.vectorVal : scratch<ValueVector>();
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap() { return _type == Type::MAP ? *_field.mapVal : scratch<ValueMap>(); }

const ValueMap& Value::asValueMap() const { return _type == Type::MAP ? *_field.mapVal : ValueMapNull; }

ValueMapIntKey& Value::asIntKeyMap() {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : scratch<ValueMapIntKey>();
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

// ---- description --------------------------------------------------------------------

std::string Value::getDescription() const {
    // The text opens with a newline at the top level only, so INTEGER 5 gives "\n5\n".
    std::string out = "\n";
    describe(*this, 0, out);
    return out;
}

// ---- maintenance --------------------------------------------------------------------

void Value::zeroField() { std::memset(static_cast<void*>(&_field), 0, sizeof(_field)); }

// Frees what the value owns and leaves it NONE. Deleting a container runs the destructors of its
// elements, which clear themselves in turn, so a reference into the old content is dead
// afterwards.
void Value::clear() {
    switch (_type) {
        case Type::STRING:
            delete _field.strVal;
            break;
        case Type::VECTOR:
            delete _field.vectorVal;
            break;
        case Type::MAP:
            delete _field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete _field.intKeyMapVal;
            break;
        default:
            break;
    }
    // With the pointer zeroed and the tag NONE, a second clear, such as the destructor's, deletes
    // nothing.
    zeroField();
    _type = Type::NONE;
}

// Makes the value hold the given kind, ready for its member to be assigned. If the kind is already
// right the old content stays, so callers must overwrite it; they do so right after the call.
void Value::reset(Type type) {
    if (_type == type) {
        return;
    }
    clear();
    switch (type) {
        case Type::STRING:
            _field.strVal = new std::string();
            break;
        case Type::VECTOR:
            _field.vectorVal = new ValueVector();
            break;
        case Type::MAP:
            _field.mapVal = new ValueMap();
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = new ValueMapIntKey();
            break;
        default:
            break;
    }
    // Set after the allocation: should new throw, the value is still the NONE that clear left, and
    // no pointer kind is left with a null pointer.
    _type = type;
}

}  // namespace kumo
