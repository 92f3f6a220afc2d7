#pragma once

#include <optional>
#include <string>

namespace host {

/// Where the program's files are: the read-only resources (what the application bundle is
/// on the phone) and the writable data directory with its Documents and Caches folders.
///
/// Both roots are settable (the command line sets them; tests point them at temporary
/// directories). Every path answered is absolute. All operations are safe from any thread.
class Paths {
public:
    /// The application's name, the last component of the default data directory.
    static constexpr const char* kDefaultAppName = "kumo-cats";

    static void setAppName(const std::string& name);
    static std::string appName();

    // Resources (the bundle).

    /// Sets the resource root. A relative directory is taken from the current working
    /// directory at the time of the call. An empty text restores the default (below).
    static void setResourceRoot(const std::string& directory);
    /// The default resource root of a program in `programDirectory` (its real location):
    /// "Resources/" beside it, as in a build tree; else "../share/<app name>/", where an
    /// installed program keeps its bundle; else "Resources/" again (missing), absolute and
    /// ending with '/'.
    static std::string defaultResourceRoot(const std::string& programDirectory);
    /// The resource root, absolute and ending with '/'.
    static std::string resourceRoot();
    /// The bundle's resource path: the resource root without its final '/'.
    static std::string bundleResourcePath();
    /// The bundle's path for a resource: `name` (plus "." and `type` when a type is given)
    /// inside the sub-directory `directory` of the resource root, when something exists
    /// there. Nothing for a missing resource, an empty name, and for a name or directory
    /// that is absolute or climbs out of the root with ".." (those are logged).
    static std::optional<std::string> pathForResource(const std::string& name, const std::string& type = "",
                                                      const std::string& directory = "");

    // The data directory.

    /// Sets the data directory (relative: from the current working directory). An empty
    /// text restores the default: $XDG_DATA_HOME/<app name>, or ~/.local/share/<app name>
    /// when XDG_DATA_HOME is unset or not absolute.
    static void setDataDirectory(const std::string& directory);
    /// The data directory, absolute, without a final '/'.
    static std::string dataDirectory();
    /// The user's documents directory (the writable directory): <data>/Documents, without
    /// a final '/'. Created when missing, as it always exists on the phone: also when it
    /// is removed while the program runs. Asked for many times a second, a folder that is
    /// there costs one look; one that cannot be made is tried again a second later at the
    /// soonest (on the program's clock), and its failure is logged once until the reason
    /// changes or the folder is there again, which is logged too.
    static std::string documentsDirectory();
    /// The caches directory: <data>/Caches, without a final '/'. Created when missing, as
    /// the documents directory is.
    static std::string cachesDirectory();

    // The file manager.

    /// Whether a file or directory exists at the path; `isDirectory` (when given) tells
    /// which. An empty path does not exist.
    static bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr);
    /// Creates a directory and the missing directories above it (mode 0755). True when
    /// the directory exists afterwards. Otherwise `why` (when given) names the step that
    /// failed and its cause: "cannot create the directory P: <error>", "cannot look at P:
    /// <error>" (a folder above it that may not be searched), or "P is not a directory"
    /// (a file, a pipe or a link to one stands at the path or above it).
    static bool createDirectories(const std::string& path, std::string* why = nullptr);

    /// Back to the defaults of a fresh program (app name, both roots). For tests.
    static void reset();
};

}  // namespace host
