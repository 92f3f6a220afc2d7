#pragma once

#include <string>

namespace studio {

/// What the readers of one export file share while they read it.
struct ArmatureReadContext {
    /// The path as given to the loader: the key of the file's record in the data manager.
    std::string fileName;
    /// The path up to and including its last "/"; empty without one.
    std::string basePath;
    /// Multiplier of every position a JSON or binary export gives.
    float contentScale = 1.0f;
    /// The exporting tool's version (XML exports).
    float toolVersion = 0.0f;
    /// The data version of the armature read last from this file; it decides how what
    /// follows is read. Before any armature, the class default.
    float currentDataVersion = 0.1f;
};

}  // namespace studio
