/*
 * Decodes the fields of a 16-byte node and answers what the node is, what it is called, what text
 * it holds and where its children are. The signs of the descriptor and attribute indices select
 * the node's kind, and `getType` and `getName` branch on them in the same way. Texts, class names
 * and child positions are looked up through the loader, so the loader passed in must be the one
 * whose body holds the node.
 */
#include "kumo/studio/KsbNode.h"

#include "kumo/studio/KsbLoader.h"

#include <cstring>

namespace studio {

namespace {

// The JSON type that a type code names, codes 1 and 2 (false, true) decided by the text.
rapidjson::Type typeFromCode(unsigned code, const char* value) {
    // Only a text starting with '0' gives false; "1", an empty text and a null one give true.
    if (code == rapidjson::kFalseType || code == rapidjson::kTrueType) {
        return value != nullptr && value[0] == '0' ? rapidjson::kFalseType : rapidjson::kTrueType;
    }
    return code <= rapidjson::kNumberType ? static_cast<rapidjson::Type>(code) : rapidjson::kNullType;
}

}  // namespace

// The cast to 16 bits keeps the sign: the bytes FF FF become -1, and a negative index means the
// node has none.
int KsbNode::descriptorIndex() const { return static_cast<int16_t>(_bytes[0] | (_bytes[1] << 8)); }

int KsbNode::attributeIndex() const { return static_cast<int16_t>(_bytes[2] | (_bytes[3] << 8)); }

unsigned KsbNode::valueOffset() const {
    return _bytes[8] | (_bytes[9] << 8) | (_bytes[10] << 16) | (static_cast<unsigned>(_bytes[11]) << 24);
}

unsigned KsbNode::childrenOffset() const {
    return _bytes[12] | (_bytes[13] << 8) | (_bytes[14] << 16) | (static_cast<unsigned>(_bytes[15]) << 24);
}

rapidjson::Type KsbNode::getType(const KsbLoader* loader) const {
    const int descriptor = descriptorIndex();
    const int attribute = attributeIndex();
    if (descriptor >= 0 && attribute >= 0) {
        char letter = 0;
        const char* name = nullptr;
        // The letter is tested before 'N' is subtracted, since a smaller one would wrap to a huge
        // unsigned code.
        if (!loader->attribute(descriptor, attribute, &letter, &name) || letter < 'N' || letter > 'T') {
            return rapidjson::kNullType;
        }
        return typeFromCode(static_cast<unsigned>(letter - 'N'), loader->stringAt(valueOffset()));
    }
    if (descriptor >= 0) {
        return rapidjson::kObjectType;
    }
    if (attribute >= 0) {
        return typeFromCode(countByte(), loader->stringAt(valueOffset()));
    }
    // Neither index is set, so the node is an array.
    return rapidjson::kArrayType;
}

const char* KsbNode::getName(const KsbLoader* loader) const {
    const int descriptor = descriptorIndex();
    const int attribute = attributeIndex();
    const char* name = nullptr;
    if (descriptor >= 0 && attribute >= 0) {
        char letter = 0;
        // The result can be ignored: when the lookup fails, `name` is null and the method returns
        // "".
        loader->attribute(descriptor, attribute, &letter, &name);
    } else if (descriptor >= 0) {
        const char* value = loader->stringAt(valueOffset());
        // An object's own text wins; the class name stands in when that text is empty.
        name = value != nullptr && value[0] != '\0' ? value : loader->className(descriptor);
    } else if (attribute >= 0) {
        name = loader->stringAt(childrenOffset());
    } else {
        name = loader->stringAt(valueOffset());
    }
    return name != nullptr ? name : "";
}

const char* KsbNode::getValue(const KsbLoader* loader) const {
    const char* value = loader->stringAt(valueOffset());
    if (value == nullptr) {
        return "";
    }
    // The type is looked up only for the text "null". A node of another type keeps that text.
    if (std::strcmp(value, "null") == 0 && getType(loader) == rapidjson::kStringType) {
        return "";
    }
    return value;
}

int KsbNode::getChildNum() const { return isPlainElement() ? 0 : static_cast<int>(countByte()); }

const KsbNode* KsbNode::getChildArray(const KsbLoader* loader) const {
    const int count = getChildNum();
    return count > 0 ? loader->nodesAt(childrenOffset(), count) : nullptr;
}

const KsbNode* KsbNode::getChild(const KsbLoader* loader, int index) const {
    // The count is at most 255, as it comes from one byte.
    if (index < 0 || index >= getChildNum()) {
        return nullptr;
    }
    const KsbNode* children = getChildArray(loader);
    // Children lie side by side, so index 2 is 32 bytes past the first.
    return children != nullptr ? children + index : nullptr;
}

}  // namespace studio
