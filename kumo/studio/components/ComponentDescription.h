#pragma once

#include <rapidjson/document.h>

#include <string>

namespace studio {

class KsbLoader;
class KsbNode;

/// What a studio component is read from: a JSON description, or a node of a binary tree
/// with its loader. Handed to `kumo::Component::serialize` as an untyped pointer.
struct ComponentDescription {
    const rapidjson::Value* json = nullptr;
    const KsbNode* binaryNode = nullptr;
    const KsbLoader* binaryLoader = nullptr;
};

/// The part every component description starts with.
struct ComponentHead {
    std::string className;
    std::string componentName;
    bool hasFileData = false;
    std::string path;
    std::string plistFile;
    int resourceType = -1;

    /// Reads the head of a JSON or binary description; false for a null description or
    /// one with neither form. In the binary form the file data is child `fileDataChild`
    /// (3 or 4) of the description node; every positional read checks that the child is
    /// there.
    bool read(const void* description, int fileDataChild, bool readPlist = true);
    /// The binary form's child `index` of the description node as text, or null when the
    /// description has no such child (or is not binary).
    static const char* binaryText(const void* description, int index);
};

}  // namespace studio
