/*
 * Turns either form of a component description into the same plain fields, so that components need
 * not care which one they were given. JSON values are looked up by key, binary ones by fixed child
 * position. Values that only some components have are fetched separately, by position, through
 * binaryText.
 */
#include "kumo/studio/components/ComponentDescription.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/KsbValue.h"

namespace studio {

bool ComponentHead::read(const void* description, int fileDataChild, bool readPlist) {
    const auto* record = static_cast<const ComponentDescription*>(description);
    if (record == nullptr) {
        return false;
    }
    // JSON takes precedence when a record carries both forms.
    if (record->json != nullptr) {
        const JsonHelper& json = *JsonHelper::getInstance();
        const rapidjson::Value& value = *record->json;
        const rapidjson::Value& className = json.getSubDictionary(value, "classname");
        if (className.IsString()) {
            this->className = className.GetString();
        }
        componentName = json.getStringValue(value, "name");
        const rapidjson::Value& fileData = json.getSubDictionary(value, "fileData");
        hasFileData = fileData.IsObject();
        if (hasFileData) {
            path = json.getStringValue(fileData, "path");
            if (readPlist) {
                plistFile = json.getStringValue(fileData, "plistFile");
            }
            // The fallback of -1 keeps a missing type distinct from type 0, which components
            // accept as a plain file.
            resourceType = json.getIntValue(fileData, "resourceType", -1);
        }
        return true;
    }
    if (record->binaryNode == nullptr || record->binaryLoader == nullptr) {
        return false;
    }
    const KsbLoader* loader = record->binaryLoader;
    const KsbNode* node = record->binaryNode;
    if (const KsbNode* child = node->getChild(loader, 1)) {
        className = child->getValue(loader);
    }
    if (const KsbNode* child = node->getChild(loader, 2)) {
        componentName = child->getValue(loader);
    }
    // Class name and component name sit at children 1 and 2; the place of the file data varies by
    // component, so the caller passes it.
    const KsbNode* fileData = node->getChild(loader, fileDataChild);
    hasFileData = fileData != nullptr && fileData->getChildNum() > 0;
    if (hasFileData) {
        if (const KsbNode* child = fileData->getChild(loader, 0)) {
            path = child->getValue(loader);
        }
        // Skipping the plist leaves plistFile empty but shifts nothing: the resource type is still
        // child 2.
        if (const KsbNode* child = readPlist ? fileData->getChild(loader, 1) : nullptr) {
            plistFile = child->getValue(loader);
        }
        if (const KsbNode* child = fileData->getChild(loader, 2)) {
            resourceType = ksbInt(child->getValue(loader));
        }
    }
    return true;
}

// Null is also the answer for a pure JSON description, so callers look at the json field first and
// use this for the binary form.
const char* ComponentHead::binaryText(const void* description, int index) {
    const auto* record = static_cast<const ComponentDescription*>(description);
    if (record == nullptr || record->binaryNode == nullptr || record->binaryLoader == nullptr) {
        return nullptr;
    }
    const KsbNode* child = record->binaryNode->getChild(record->binaryLoader, index);
    return child != nullptr ? child->getValue(record->binaryLoader) : nullptr;
}

}  // namespace studio
