/*
 * Parses JSON text under a nesting limit and reads values from the resulting tree without failing
 * on missing or mistyped data. parse feeds the reader's events through a depth-counting handler
 * into the document. The lookups share two steps, member for a key and element for an index, which
 * yield a null pointer when there is nothing to read; the getters turn that into the caller's
 * default or a shared null value. Numbers are clamped to the range of the requested type.
 */
#include "kumo/studio/JsonHelper.h"

#include "kumo/foundation/Log.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cfloat>
#include <climits>

namespace studio {

namespace {

// Returned by reference when a sub-value is missing, so it has to outlive every call. As it is not
// an object, a further lookup on it finds nothing, and chained lookups need no checks in between.
const rapidjson::Value kNullValue;

// Forwards the parser's events to the document and refuses to open a container deeper
// than the limit, so that no reader walking the tree later recurses without bound.
class DepthLimitedHandler {
public:
    explicit DepthLimitedHandler(rapidjson::Document& document) : _document(document) {}

    // The document's answer is passed back in these forwarders because a false return makes the
    // parser stop.
    bool Null() { return _document.Null(); }
    bool Bool(bool b) { return _document.Bool(b); }
    bool Int(int i) { return _document.Int(i); }
    bool Uint(unsigned u) { return _document.Uint(u); }
    bool Int64(int64_t i) { return _document.Int64(i); }
    bool Uint64(uint64_t u) { return _document.Uint64(u); }
    bool Double(double d) { return _document.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return _document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return _document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return _document.Key(text, length, copy); }
    // enter comes first so that a container over the limit never reaches the document.
    bool StartObject() { return enter() && _document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        // Closing a container gives its level back, so siblings do not add up: [[],[]] reaches
        // depth 2, not 3.
        --_depth;
        return _document.EndObject(count);
    }
    bool StartArray() { return enter() && _document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --_depth;
        return _document.EndArray(count);
    }

    bool tooDeep() const { return _tooDeep; }

private:
    // A container at exactly kMaxDepth is still accepted. After a refusal the count is left
    // raised, which does not matter because parsing ends there.
    bool enter() {
        if (++_depth > JsonHelper::kMaxDepth) {
            _tooDeep = true;
            return false;
        }
        return true;
    }

    rapidjson::Document& _document;
    int _depth = 0;
    bool _tooDeep = false;
};

// Integers are tested before doubles to keep them exact. Once IsInt has failed, a 64-bit integer
// must lie outside int, so its sign alone picks the limit: 5000000000 gives INT_MAX. Fractions are
// cut toward zero, so -2.9 gives -2.
int clampToInt(const rapidjson::Value& number) {
    if (number.IsInt()) {
        return number.GetInt();
    }
    if (number.IsInt64()) {
        return number.GetInt64() < 0 ? INT_MIN : INT_MAX;
    }
    if (number.IsUint64()) {
        return INT_MAX;
    }
    const double value = number.GetDouble();
    // Only NaN differs from itself; it would pass both range tests below and reach an undefined
    // conversion.
    if (value != value) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Keeps finite doubles such as 1e300 from leaving float's range. NaN fails both comparisons and
// stays NaN.
float clampToFloat(double value) {
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

}  // namespace

JsonHelper* JsonHelper::getInstance() {
    // Initialised once, on first use, and not deleted here, so it remains usable while other
    // static objects are being destroyed.
    static JsonHelper* instance = new JsonHelper();
    return instance;
}

bool JsonHelper::parse(rapidjson::Document& document, const std::string& text, const std::string& source) const {
    // Populate replaces the value only when the generator succeeds, so earlier content is cleared
    // first.
    document.SetNull();
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text.c_str());
    bool tooDeep = false;
    // The iterative parser keeps the call stack flat whatever the input.
    auto generate = [&](rapidjson::Document& target) {
        DepthLimitedHandler handler(target);
        const bool ok = !reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler).IsError();
        // The handler dies with this lambda, so its verdict is copied out for the log below.
        tooDeep = handler.tooDeep();
        return ok;
    };
    document.Populate(generate);
    // The error is kept in the separate reader; the document's own HasParseError would not report
    // it. Empty text counts as an error too.
    if (reader.HasParseError()) {
        document.SetNull();
        // A depth refusal reaches the reader as a general termination error, so the flag is needed
        // to log the real cause.
        if (tooDeep) {
            kumo::log("studio: %s nests deeper than %d levels", source.c_str(), kMaxDepth);
        } else {
            kumo::log("studio: %s is not valid JSON (offset %zu: %s)", source.c_str(), reader.GetErrorOffset(),
                      rapidjson::GetParseError_En(reader.GetParseErrorCode()));
        }
        return false;
    }
    return true;
}

// A member holding JSON null is treated as absent, so {"a": null} leads to the caller's default.
// The object test is required because FindMember may only be used on objects. The pointer leads
// into the tree and lasts no longer than it.
const rapidjson::Value* JsonHelper::member(const rapidjson::Value& root, const char* key) {
    if (!root.IsObject() || key == nullptr) {
        return nullptr;
    }
    const auto found = root.FindMember(key);
    if (found == root.MemberEnd() || found->value.IsNull()) {
        return nullptr;
    }
    return &found->value;
}

// Accepts a null array so that the result of member can be passed straight in.
const rapidjson::Value* JsonHelper::element(const rapidjson::Value* array, int index) {
    if (array == nullptr || !array->IsArray() || index < 0 || static_cast<rapidjson::SizeType>(index) >= array->Size()) {
        return nullptr;
    }
    return &(*array)[static_cast<rapidjson::SizeType>(index)];
}

int JsonHelper::getIntValue(const rapidjson::Value& root, const char* key, int def) const {
    const rapidjson::Value* value = member(root, key);
    // Text is not converted: "5" in quotes gives def.
    return value != nullptr && value->IsNumber() ? clampToInt(*value) : def;
}

float JsonHelper::getFloatValue(const rapidjson::Value& root, const char* key, float def) const {
    const rapidjson::Value* value = member(root, key);
    return value != nullptr && value->IsNumber() ? clampToFloat(value->GetDouble()) : def;
}

bool JsonHelper::getBoolValue(const rapidjson::Value& root, const char* key, bool def) const {
    const rapidjson::Value* value = member(root, key);
    // Here def covers only an absent or null member. Any other value except true reads as false,
    // so 1 gives false even when def is true.
    return value != nullptr ? value->IsTrue() : def;
}

// Never returns null. The text belongs to the document or is def itself, so the caller must not
// keep it beyond their lifetime.
const char* JsonHelper::getStringValue(const rapidjson::Value& root, const char* key, const char* def) const {
    const rapidjson::Value* value = member(root, key);
    if (value != nullptr && value->IsString()) {
        return value->GetString();
    }
    return def != nullptr ? def : "";
}

int JsonHelper::getArrayCount(const rapidjson::Value& root, const char* key, int def) const {
    const rapidjson::Value* value = member(root, key);
    if (value == nullptr || !value->IsArray()) {
        return def;
    }
    // SizeType is unsigned and may exceed int. An empty array gives 0, not def.
    return value->Size() > static_cast<rapidjson::SizeType>(INT_MAX) ? INT_MAX : static_cast<int>(value->Size());
}

float JsonHelper::getFloatFromArray(const rapidjson::Value& root, const char* key, int index, float def) const {
    const rapidjson::Value* value = element(member(root, key), index);
    return value != nullptr && value->IsNumber() ? clampToFloat(value->GetDouble()) : def;
}

const char* JsonHelper::getStringFromArray(const rapidjson::Value& root, const char* key, int index,
                                           const char* def) const {
    const rapidjson::Value* value = element(member(root, key), index);
    if (value != nullptr && value->IsString()) {
        return value->GetString();
    }
    return def != nullptr ? def : "";
}

const rapidjson::Value& JsonHelper::getDictionaryFromArray(const rapidjson::Value& root, const char* key,
                                                           int index) const {
    return getSubDictionary(root, key, index);
}

// The type is not checked: a number or an array under the key is returned as it is.
const rapidjson::Value& JsonHelper::getSubDictionary(const rapidjson::Value& root, const char* key) const {
    const rapidjson::Value* value = member(root, key);
    return value != nullptr ? *value : kNullValue;
}

const rapidjson::Value& JsonHelper::getSubDictionary(const rapidjson::Value& root, const char* key,
                                                     int index) const {
    const rapidjson::Value* value = element(member(root, key), index);
    return value != nullptr ? *value : kNullValue;
}

// Here root is itself the array, unlike in the overload that takes a key.
const rapidjson::Value& JsonHelper::getSubDictionary(const rapidjson::Value& root, int index) const {
    const rapidjson::Value* value = element(&root, index);
    return value != nullptr ? *value : kNullValue;
}

// Tells a found value from the null that the sub-dictionary getters return for a missing one.
bool JsonHelper::isValid(const rapidjson::Value& root) const { return !root.IsNull(); }

// Unlike the getters, this counts a member whose value is JSON null as present.
bool JsonHelper::hasMember(const rapidjson::Value& root, const char* key) const {
    return root.IsObject() && key != nullptr && root.HasMember(key);
}

// Only the position matters: index 0 of [null] is valid, although the value fetched there fails
// isValid.
bool JsonHelper::isValidIndex(const rapidjson::Value& root, int index) const { return element(&root, index) != nullptr; }

}  // namespace studio
