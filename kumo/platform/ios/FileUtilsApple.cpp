/*
 * Turns property-list files into engine values and back, and answers questions about where files
 * are. A read goes from a name to a resolved path, then to the file's bytes, the parsed tree and
 * at last a converted copy, while a write converts first and hands the tree over to be stored.
 * Both conversions recurse through containers and leave out what the other side has no form for.
 * In the path lookups, a name starting with a slash is checked as it stands and any other is
 * looked up as a resource.
 */
#include "kumo/platform/ios/FileUtilsApple.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <optional>

namespace kumo {

namespace {

using host::PlistValue;

// Property-list values to engine values. Nothing for the kinds that have no engine form.
std::optional<Value> toValue(const PlistValue& item) {
    // The type chosen here is the only check before an accessor's result is dereferenced, so each
    // case must use the accessor of its own kind.
    switch (item.type()) {
        case PlistValue::Type::String:
            return Value(*item.asString());
        case PlistValue::Type::Boolean:
            // Comes back as an integer: a true read from a file and written again through toPlist
            // is stored as the integer 1, not as a Boolean.
            return Value(*item.asBoolean() ? 1 : 0);
        case PlistValue::Type::Integer:
            return Value(static_cast<int>(item.intValue()));
        case PlistValue::Type::Real:
            return Value(*item.asReal());
        case PlistValue::Type::Dictionary: {
            ValueMap map;
            for (const auto& [key, element] : *item.asDictionary()) {
                // An entry without an engine form is dropped with its key and the others stay: {a:
                // 1, b: a date} gives {a: 1}.
                if (auto converted = toValue(element)) {
                    map.emplace(key, std::move(*converted));
                }
            }
            return Value(std::move(map));
        }
        case PlistValue::Type::Array: {
            ValueVector vector;
            for (const PlistValue& element : *item.asArray()) {
                // A dropped element leaves no gap, so later ones move down: [1, a date, 2] gives
                // [1, 2], with the 2 now at index 1.
                if (auto converted = toValue(element)) {
                    vector.push_back(std::move(*converted));
                }
            }
            return Value(std::move(vector));
        }
        case PlistValue::Type::Date:
        case PlistValue::Type::Data:
            break;
    }
    return std::nullopt;
}

// Engine values to property-list values. Nothing for the kinds a property list cannot hold.
std::optional<PlistValue> toPlist(const Value& value) {
    switch (value.getType()) {
        // Both widths are stored as a double, so a float does not keep its own type through a
        // file.
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
            return PlistValue(value.asDouble());
        case Value::Type::BOOLEAN:
            return PlistValue(value.asBool());
        case Value::Type::INTEGER:
            return PlistValue(value.asInt());
        case Value::Type::STRING:
            return PlistValue(value.asString());
        case Value::Type::VECTOR: {
            PlistValue::Array array;
            for (const Value& element : value.asValueVector()) {
                if (auto converted = toPlist(element)) {
                    array.push_back(std::move(*converted));
                }
            }
            return PlistValue(std::move(array));
        }
        case Value::Type::MAP: {
            PlistValue::Dictionary dictionary;
            for (const auto& [key, element] : value.asValueMap()) {
                if (auto converted = toPlist(element)) {
                    dictionary.emplace(key, std::move(*converted));
                }
            }
            return PlistValue(std::move(dictionary));
        }
        case Value::Type::NONE:
        case Value::Type::BYTE:
        case Value::Type::INT_KEY_MAP:
            break;
    }
    return std::nullopt;
}

// The property list in a resolved file; nothing when it cannot be read.
std::optional<PlistValue> readPlist(const std::string& fullPath) {
    // An unresolved (relative) name is not opened from the working directory.
    if (fullPath.empty() || fullPath.front() != '/') {
        return std::nullopt;
    }
    // Read here rather than through Plist::readFile so that the one line logged says why,
    // whether the file could not be opened or held no property list.
    std::string bytes;
    std::string error;
    PlistValue root;
    if (!host::readRegularFile(fullPath, host::Plist::kMaxFileSize, &bytes, &error)) {
        log("property list not read: %s", error.c_str());
        return std::nullopt;
    }
    if (!host::Plist::parse(bytes, &root, &error)) {
        log("property list not read: %s: %s", fullPath.c_str(), error.c_str());
        return std::nullopt;
    }
    return root;
}

}  // namespace

// Made on the first call. When init fails the object is deleted and the pointer cleared, so the
// caller gets null and the next call tries again.
FileUtils* FileUtils::getInstance() {
    if (s_sharedFileUtils == nullptr) {
        s_sharedFileUtils = new FileUtilsApple();
        if (!s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() = default;

FileUtilsApple::~FileUtilsApple() = default;

// The closing slash lets callers append a file name directly.
std::string FileUtilsApple::getWritablePath() const { return host::Paths::documentsDirectory() + "/"; }

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) {
        return false;
    }
    if (filePath.front() == '/') {
        return host::Paths::fileExistsAtPath(filePath);
    }
    // Split after the last slash, which stays with the directory: "a/b/c.png" gives "a/b/" and
    // "c.png". Without a slash the directory is empty.
    const size_t slash = filePath.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : filePath.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    return host::Paths::pathForResource(file, "", directory).has_value();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) {
    if (filename.empty()) {
        return "";
    }
    if (!directory.empty() && directory.front() == '/') {
        // Joined with nothing between, so an absolute directory must bring its own closing slash.
        // An empty result means the file was not found.
        std::string path = directory + filename;
        return host::Paths::fileExistsAtPath(path) ? path : "";
    }
    return host::Paths::pathForResource(filename, "", directory).value_or("");
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    const auto root = readPlist(fullPathForFilename(filename));
    // An unreadable file, a root of another kind and an empty dictionary all give the caller an
    // empty map.
    if (!root || root->type() != PlistValue::Type::Dictionary) {
        return ValueMap();
    }
    // A dictionary root always converts to a value, even with every entry dropped, so the optional
    // is never empty here. The map is moved out of the temporary before that is destroyed.
    return std::move(toValue(*root)->asValueMap());
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    const auto root = readPlist(fullPathForFilename(filename));
    if (!root || root->type() != PlistValue::Type::Array) {
        return ValueVector();
    }
    return std::move(toValue(*root)->asValueVector());
}

bool FileUtilsApple::writeToFile(ValueMap& dict, const std::string& fullPath) {
    std::string error;
    // A map always converts, so the result can be dereferenced. Entries a property list cannot
    // hold are left out without a log line, and the call still returns true.
    if (!host::Plist::writeFile(fullPath, *toPlist(Value(dict)), &error)) {
        log("can not write %s: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace kumo
