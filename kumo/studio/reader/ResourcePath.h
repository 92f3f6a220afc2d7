#pragma once

#include <string>

namespace studio {

/// Whether a path that a layout names stays inside the resource root: it is relative, and
/// no ".." climbs above the place it starts from. Layout files are outside input; a name
/// such as "../../etc/passwd" or "/home/x" must not reach the file system.
bool isInsideResourceRoot(const std::string& path);

}  // namespace studio
