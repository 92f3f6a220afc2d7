/*
 * Works out where the resources and the writable data of the application live, checks resource
 * names before they reach the disk, and makes the writable folders when they are asked for. The
 * settings sit in one state for the whole process behind a mutex, where an empty string stands for
 * a default. The default resource root is kept once found, so a later change of the application's
 * name does not move it, while the default data directory follows the name at each call.
 * `resourceRoot` and `dataDirectory` return plain strings, and the folder and resource lookups
 * build on those after the lock is released.
 */
#include "kumo/platform/host/Paths.h"

#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/FailureLog.h"
#include "kumo/platform/host/HostLog.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace host {

namespace {

// A folder that is made when it is asked for and could not be made.
struct Missing {
    int64_t nextTry = 0;  // steady nanoseconds
    FailureLog failures;
};

struct State {
    // Guards all the fields below. It cannot be taken twice by one thread, so code that holds it
    // must not call `appName`, `resourceRoot` or `dataDirectory`.
    std::mutex mutex;
    std::string appName = Paths::kDefaultAppName;
    std::string resourceRoot;   // empty: the default, worked out on first use
    std::string dataDirectory;  // empty: the default, worked out on each use
    std::map<std::string, Missing> missing;  // by path
};

// The documents and caches folders are asked for many times a second (labels ask for the
// writable folder): one that cannot be made is not tried again at every call.
constexpr int64_t kMissingRetryNanoseconds = 1000000000;

State& state() {
    // Built at first use, so it is ready even for a call made while other files' statics are being
    // set up.
    static State s;
    return s;
}

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // Only ERANGE, a buffer too small, is worth another try. The size doubles from 4096 to at
        // most 2 MiB: at exactly 1 MiB the test still lets one more doubling through.
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string withoutTrailingSlashes(std::string path) {
    // Stops at one character, so "/" stays the root: "/a//" becomes "/a" and "//" becomes "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Puts a relative path under the current directory without resolving "." or "..". The root is a
// case of its own, so that "a" becomes "/a" and not "//a".
std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::string base = withoutTrailingSlashes(currentDirectory());
    return base == "/" ? "/" + path : base + "/" + path;
}

std::string programDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return currentDirectory();
    }
    // `readlink` writes no terminating zero, so the length comes from its result.
    std::string exe(buffer.data(), static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : exe.substr(0, slash);
}

// HOME counts only when it is absolute; next comes the user's entry in the password database, and
// the current directory is the last resort.
std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return currentDirectory();
}

std::string defaultDataDirectory(const std::string& appName) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and is ignored.
    if (xdg != nullptr && xdg[0] == '/') {
        return withoutTrailingSlashes(xdg) + "/" + appName;
    }
    return withoutTrailingSlashes(homeDirectory()) + "/.local/share/" + appName;
}

// True when the relative path stays inside its root however its ".." components fall.
bool staysInside(const std::string& relative) {
    int depth = 0;
    size_t start = 0;
    // `<=` lets the last component through; after it `start` is one past the size and the loop
    // ends.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string part = relative.substr(start, end - start);
        if (part == "..") {
            // Refused as soon as the depth falls below zero, even if later components would climb
            // back in. "a/../b" goes 1, 0, 1 and passes; "a/../../b" goes 1, 0, -1 and fails.
            if (--depth < 0) {
                return false;
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

bool isDirectory(const std::string& path) {
    bool directory = false;
    return Paths::fileExistsAtPath(path, &directory) && directory;
}

// Beside the program in a build tree; under the prefix's share/ once installed.
std::string defaultRootFor(const std::string& programDir, const std::string& appName) {
    // For "/opt/x/bin" and the name "App" this tries "/opt/x/bin/Resources", then
    // "/opt/x/share/App". When neither is a directory the first is returned all the same, so the
    // result is never empty.
    const std::string base = withoutTrailingSlashes(programDir);
    const std::string beside = (base == "/" ? "" : base) + "/Resources";
    if (isDirectory(beside)) {
        return beside;
    }
    const size_t slash = base.rfind('/');
    const std::string parent = slash == std::string::npos || slash == 0 ? "" : base.substr(0, slash);
    const std::string installed = parent + "/share/" + appName;
    return isDirectory(installed) ? installed : beside;
}

// Makes the absolute path a directory, step by step from the root. False with the step
// that failed and why.
bool makeDirectories(const std::string& full, std::string* step, std::string* why) {
    // The usual case, a folder that is there, costs one look.
    if (isDirectory(full)) {
        return true;
    }
    auto fail = [&](const std::string& at, const std::string& reason) {
        *step = at;
        *why = reason;
        return false;
    };
    // Starts after the leading slash: "/a/b" is looked at as "/a" and then "/a/b". A doubled slash
    // only makes the same folder be looked at twice.
    size_t position = 1;
    while (position <= full.size()) {
        size_t end = full.find('/', position);
        if (end == std::string::npos) {
            end = full.size();
        }
        const std::string prefix = full.substr(0, end);
        position = end + 1;
        struct stat info {};
        if (stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return fail(prefix, prefix + " is not a directory");
            }
            continue;
        }
        // A folder above that may not be searched hides whatever is here.
        if (errno != ENOENT) {
            return fail(prefix, "cannot look at " + prefix + ": " + std::strerror(errno));
        }
        if (mkdir(prefix.c_str(), 0755) == 0) {
            continue;
        }
        // Saved at once, because the `stat` below may overwrite errno before the message is made.
        const int error = errno;
        // Made meanwhile by someone else, or something else put there.
        if (error == EEXIST && stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return fail(prefix, prefix + " is not a directory");
            }
            continue;
        }
        return fail(prefix, "cannot create the directory " + prefix + ": " + std::strerror(error));
    }
    return true;
}

// Returns the path whether or not the folder could be made, so a caller learns of a failure only
// when it uses the folder. An entry in `missing` exists only while the folder cannot be made.
std::string ensureDirectory(const std::string& path) {
    const bool there = isDirectory(path);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto found = s.missing.find(path);
    if (found == s.missing.end() && there) {
        return path;
    }
    // Inserting into a map leaves its iterators valid, so `found` still tells below whether the
    // path had already failed before this call.
    Missing& missing = found != s.missing.end() ? found->second : s.missing[path];
    const int64_t now = Clock::current().steadyNanoseconds();
    // After a failure at 5 s the next attempt comes at 6 s or later; calls before that return
    // without touching the disk again. A folder that has come back by other means does not wait.
    if (!there && found != s.missing.end() && now < missing.nextTry) {
        return path;
    }
    std::string step;
    std::string why;
    if (there || makeDirectories(path, &step, &why)) {
        missing.failures.succeeded("the directory " + path + " is there again");
        // The entry goes, and its retry time with it: if the folder vanishes later, the first call
        // tries at once.
        s.missing.erase(path);
        return path;
    }
    missing.nextTry = now + kMissingRetryNanoseconds;
    // When a folder further up is at fault, the message names both the folder that was wanted and
    // the step that failed.
    missing.failures.failed(step == path ? why : "cannot create the directory " + path + " (" + why + ")");
    return path;
}

}  // namespace

void Paths::setAppName(const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.appName = name.empty() ? kDefaultAppName : name;
}

std::string Paths::appName() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.appName;
}

void Paths::setResourceRoot(const std::string& directory) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Made absolute now, so a later change of the current directory does not move the root.
    s.resourceRoot = directory.empty() ? std::string() : withoutTrailingSlashes(absolute(directory));
}

std::string Paths::resourceRoot() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.resourceRoot.empty()) {
        s.resourceRoot = defaultRootFor(programDirectory(), s.appName);
    }
    // Ends in exactly one slash, so a relative name can be appended as it is.
    return s.resourceRoot == "/" ? "/" : s.resourceRoot + "/";
}

std::string Paths::defaultResourceRoot(const std::string& programDirectory) {
    return defaultRootFor(absolute(programDirectory), appName()) + "/";
}

std::string Paths::bundleResourcePath() { return withoutTrailingSlashes(resourceRoot()); }

std::optional<std::string> Paths::pathForResource(const std::string& name, const std::string& type,
                                                  const std::string& directory) {
    if (name.empty()) {
        return std::nullopt;
    }
    std::string file = name;
    if (!type.empty()) {
        // The type may come with or without its dot: "a" with "png" or ".png" gives "a.png".
        file += type.front() == '.' ? type : "." + type;
    }
    std::string relative = directory.empty() ? file : withoutTrailingSlashes(directory) + "/" + file;
    if (name.front() == '/' || (!directory.empty() && directory.front() == '/')) {
        host::log("refused resource %s: an absolute path is not a resource", relative.c_str());
        return std::nullopt;
    }
    // Tested on the joined path, so a ".." in the name may climb out of `directory` as long as it
    // stays under the root: "img" with "../a.png" passes.
    if (!staysInside(relative)) {
        host::log("refused resource %s: it leaves the resource root", relative.c_str());
        return std::nullopt;
    }
    std::string path = resourceRoot() + relative;
    if (!fileExistsAtPath(path)) {
        return std::nullopt;
    }
    return path;
}

void Paths::setDataDirectory(const std::string& directory) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.dataDirectory = directory.empty() ? std::string() : withoutTrailingSlashes(absolute(directory));
}

std::string Paths::dataDirectory() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.dataDirectory.empty() ? defaultDataDirectory(s.appName) : s.dataDirectory;
}

// `dataDirectory` has let go of the lock by the time `ensureDirectory` takes it.
std::string Paths::documentsDirectory() { return ensureDirectory(dataDirectory() + "/Documents"); }

std::string Paths::cachesDirectory() { return ensureDirectory(dataDirectory() + "/Caches"); }

bool Paths::fileExistsAtPath(const std::string& path, bool* isDirectory) {
    struct stat info {};
    // `stat` follows links, so a link to nothing counts as missing. On false `*isDirectory` is
    // left as it was, and a caller that reads it must have set it first.
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        return false;
    }
    if (isDirectory != nullptr) {
        *isDirectory = S_ISDIR(info.st_mode);
    }
    return true;
}

// Unlike the documents and caches folders, this tries at every call and leaves the report to the
// caller, through `why` if given.
bool Paths::createDirectories(const std::string& path, std::string* why) {
    std::string step;
    std::string reason;
    if (path.empty()) {
        reason = "no directory is named";
    } else if (makeDirectories(absolute(path), &step, &reason)) {
        return true;
    }
    if (why != nullptr) {
        *why = reason;
    }
    return false;
}

void Paths::reset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.appName = kDefaultAppName;
    s.resourceRoot.clear();
    s.dataDirectory.clear();
    // Forgets the failures too, so the next request for a folder is tried without waiting.
    s.missing.clear();
}

}  // namespace host
