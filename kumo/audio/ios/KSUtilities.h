#pragma once

#include <string>

class KSUtilities {
public:
    /// An absolute path as it is; otherwise the bundle's path of the resource, or the input
    /// unchanged when the bundle has no such resource.
    static std::string fullPathFromRelativePath(const std::string& relPath);
};
