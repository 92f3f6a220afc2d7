#pragma once

#include <rapidjson/rapidjson.h>

namespace studio {

class KsbLoader;

/// One 16-byte node of a binary studio tree, read in place inside its loader's body.
/// Nodes come only from `KsbLoader::getRootNode` and `getChildArray`/`getChild`, and stay
/// valid while the loader lives. Every node reachable from the root has been checked when
/// the loader opened the file, so its texts end inside the body and its children lie there.
///
/// Fields are read byte by byte (little-endian), so a node may sit at any address.
class KsbNode {
public:
    /// Size of one node in the node area.
    static constexpr int kSize = 16;

    KsbNode() = delete;
    KsbNode(const KsbNode&) = delete;
    KsbNode& operator=(const KsbNode&) = delete;

    /// The node's kind as a JSON type: null, false, true, object, array, string or number.
    rapidjson::Type getType(const KsbLoader* loader) const;
    /// The node's name: an attribute name, an object's class name or text, or "".
    const char* getName(const KsbLoader* loader) const;
    /// The node's value text; "" for a string whose text is "null".
    const char* getValue(const KsbLoader* loader) const;
    /// Number of children; 0 for an element of an array of plain values, whose count byte
    /// holds its value type instead.
    int getChildNum() const;
    /// The first child (the others follow at kSize steps), or null without children.
    const KsbNode* getChildArray(const KsbLoader* loader) const;
    /// Child `index`, or null when the node has no such child.
    const KsbNode* getChild(const KsbLoader* loader, int index) const;

private:
    friend class KsbLoader;

    int descriptorIndex() const;
    int attributeIndex() const;
    unsigned countByte() const { return _bytes[4]; }
    unsigned valueOffset() const;
    unsigned childrenOffset() const;
    /// An element of an array of plain values: its children field names it.
    bool isPlainElement() const { return descriptorIndex() < 0 && attributeIndex() >= 0; }

    unsigned char _bytes[kSize];
};

}  // namespace studio
