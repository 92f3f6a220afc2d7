/*
 * Resolves resource paths against the bundle, leaving absolute paths alone.
 */
#include "kumo/audio/ios/KSUtilities.h"

#include "kumo/platform/host/Paths.h"

std::string KSUtilities::fullPathFromRelativePath(const std::string& relPath) {
    if (!relPath.empty() && relPath.front() == '/') {
        return relPath;
    }
    // "sfx/ui/tap.caf" gives the name "tap.caf", extension included, and the directory "sfx/ui";
    // without a slash the whole input is the name.
    const size_t slash = relPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? relPath : relPath.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? std::string() : relPath.substr(0, slash);
    if (auto found = host::Paths::pathForResource(name, "", directory)) {
        return *found;
    }
    return relPath;
}
