#pragma once

#include <rapidjson/document.h>

#include <string>

namespace studio {

/// Typed reads of JSON members with caller defaults, shared by every studio JSON reader.
///
/// A member is absent when the value read from is not an object, the member is missing,
/// or it is JSON null. A member of the wrong kind (a string where a number is read, ...)
/// reads as absent too, so outside files never reach a read of the wrong type. Strings
/// come back as pointers into the document, never null.
///
/// One process-wide instance, created on first use, never freed. Main thread only.
class JsonHelper {
public:
    /// Deepest nesting of objects and arrays a studio file may have.
    static constexpr int kMaxDepth = 256;

    static JsonHelper* getInstance();

    JsonHelper(const JsonHelper&) = delete;
    JsonHelper& operator=(const JsonHelper&) = delete;

    /// Parses `text` into `document`. False, with a log line naming `source`, when the text
    /// is not valid JSON or nests deeper than kMaxDepth; the document is then JSON null.
    bool parse(rapidjson::Document& document, const std::string& text, const std::string& source) const;

    /// An integer member; a real number is cut towards zero, and values outside the int
    /// range are clamped to it.
    int getIntValue(const rapidjson::Value& root, const char* key, int def = 0) const;
    /// A number member (integer or real), as a float clamped to the float range.
    float getFloatValue(const rapidjson::Value& root, const char* key, float def = 0.0f) const;
    /// True only for JSON true; any other present value is false.
    bool getBoolValue(const rapidjson::Value& root, const char* key, bool def = false) const;
    /// A string member; `def` when absent, and "" when `def` is null.
    const char* getStringValue(const rapidjson::Value& root, const char* key, const char* def = "") const;
    /// The element count of an array member.
    int getArrayCount(const rapidjson::Value& root, const char* key, int def = 0) const;
    /// Element `index` of an array member, when it is a number.
    float getFloatFromArray(const rapidjson::Value& root, const char* key, int index, float def = 0.0f) const;
    /// Element `index` of an array member, when it is a string; "" when `def` is null.
    const char* getStringFromArray(const rapidjson::Value& root, const char* key, int index,
                                   const char* def = "") const;
    /// Element `index` of an array member; JSON null when there is no such element.
    const rapidjson::Value& getDictionaryFromArray(const rapidjson::Value& root, const char* key, int index) const;
    /// The member itself; JSON null when it is missing.
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, const char* key) const;
    /// Element `index` of an array member; JSON null when there is no such element.
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, const char* key, int index) const;
    /// Element `index` of the root itself; JSON null when there is no such element.
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, int index) const;

    /// The value is not JSON null.
    bool isValid(const rapidjson::Value& root) const;
    /// The value is an object with a member of that name (also when the member is null).
    bool hasMember(const rapidjson::Value& root, const char* key) const;
    /// The value is an array and 0 <= index < its size.
    bool isValidIndex(const rapidjson::Value& root, int index) const;

private:
    JsonHelper() = default;

    /// The member when it is present and not null; else null.
    static const rapidjson::Value* member(const rapidjson::Value& root, const char* key);
    /// Element `index` of the array, or null.
    static const rapidjson::Value* element(const rapidjson::Value* array, int index);
};

}  // namespace studio
