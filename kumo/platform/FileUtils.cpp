/*
 * Resolves short resource names to full paths and reads whole files and zip members into malloc'd
 * blocks. A name goes through the rename table, is refused if it is absolute or climbs out, and is
 * then tried in the search paths, with the resolution orders inside each, until
 * isFileExistInternal accepts a candidate. Hits are cached under the name as requested. The
 * readers resolve first, stop when the answer is not absolute, and only then open. Cached answers
 * depend on the rename table, search paths and resolution orders, so the functions that replace
 * these clear the cache; addSearchResolutionsOrder does not.
 */
#include "kumo/platform/FileUtils.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/host/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace kumo {

// Owned through this pointer: destroyInstance deletes the object and sets it back to null.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Kept outside the object, so the flag outlives destroyInstance.
bool s_popupNotify = true;

// True when a relative name climbs above the directory it is looked up in.
bool leavesItsRoot(const std::string& relative) {
    // Depth below the starting directory. "a/../b" goes 1, 0, 1 and stays inside; "a/../../b" goes
    // 1, 0, -1 and is reported at once, even though a later part goes down again.
    int depth = 0;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string_view part(relative.data() + start, end - start);
        if (part == "..") {
            if (--depth < 0) {
                return true;
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        // At the last part end equals size(), so start becomes size() + 1 and the loop ends. The
        // <= in the condition also lets an empty name through once, as one empty part.
        start = end + 1;
    }
    return false;
}

// The path with "." and ".." folded away; nothing when ".." climbs above its start (the
// file system root for an absolute path).
std::optional<std::string> foldedPath(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // Only real names are on the stack, so an empty stack means this ".." would climb
            // above the start.
            if (parts.empty()) {
                return std::nullopt;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    // Empty parts were dropped, so the leading '/' is put back here. "/res//ui/../a.png" becomes
    // "/res/a.png", and "a/.." becomes "", which callers treat as no path.
    std::string folded = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            folded += '/';
        }
        folded += parts[i];
    }
    return folded;
}

// Whether the folded absolute path lies inside the directory (itself folded here).
bool isInsideDirectory(const std::string& path, const std::string& directory) {
    const std::optional<std::string> folded = foldedPath(directory);
    if (!folded || folded->empty()) {
        return false;
    }
    // The closing '/' makes the match end at a directory boundary: "/res" must not accept
    // "/resources/a.png". The root already ends in '/', and a second one would match nothing. The
    // directory itself does not count as inside.
    const std::string prefix = *folded == "/" ? *folded : *folded + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// Reads an open file from its start to its end into a malloc'd block with `extra` spare
// bytes after the content. False when the length cannot be taken (the seek or ftell fails),
// the file is not a regular file, or memory is short.
bool readWholeFile(FILE* file, size_t extra, unsigned char** bytes, size_t* length, size_t* bytesRead) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        return false;
    }
    // Directories and devices answer lengths that are no content length.
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const auto size = static_cast<unsigned long>(end);
    // The block takes size + extra + 1 bytes; this test keeps that sum from wrapping round to a
    // small allocation.
    if (size > std::numeric_limits<size_t>::max() - extra - 1) {
        return false;
    }
    *length = size;
    // Never ask malloc for 0 bytes: its answer to that may be null.
    *bytes = static_cast<unsigned char*>(std::malloc(size + extra + 1));
    if (*bytes == nullptr) {
        return false;
    }
    *bytesRead = std::fread(*bytes, 1, size, file);
    return true;
}

// Opens a file to read from. A read-only open waits on nothing (a named pipe or a device
// put where a file belongs would stall it) and takes regular files only.
FILE* openToRead(const std::string& path, const char* mode) {
    if (mode[0] != 'r' || std::strchr(mode, '+') != nullptr) {
        return std::fopen(path.c_str(), mode);
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // The type is checked on the open descriptor rather than on the path, so the file checked is
    // the file that gets read.
    struct stat info {};
    FILE* file = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        file = fdopen(fd, "r");
    }
    // Once fdopen succeeds, the stream owns the descriptor and fclose closes it. Until then it
    // must be closed here or it leaks.
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

}  // namespace

void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

bool FileUtils::init() {
    // Copies the root as it is now, so _defaultResRootPath has to be set before init runs. Both
    // lists are appended to, so a second call would add duplicate entries.
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() { _fullPathCache.clear(); }

std::string FileUtils::getStringFromFile(const std::string& filename) {
    const Data data = getData(filename, true);
    if (data.isNull()) {
        return "";
    }
    // The block carries a NUL after the bytes read; the text ends at the first NUL.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename) { return getData(filename, false); }

// Resolves, opens and reads in one go; every failure gives the same null Data. An empty file does
// too, so callers cannot tell it from a missing one.
Data FileUtils::getData(const std::string& filename, bool forString) {
    Data result;
    if (filename.empty()) {
        return result;
    }
    const std::string fullPath = fullPathForFilename(filename);
    // A relative answer means nothing was found: never open it from the working directory.
    if (!isAbsolutePath(fullPath)) {
        return result;
    }
    FILE* file = openToRead(fullPath, forString ? "rt" : "rb");
    if (file == nullptr) {
        return result;
    }
    unsigned char* bytes = nullptr;
    size_t length = 0;
    size_t bytesRead = 0;
    // Text asks for one spare byte, which holds the NUL written below.
    const bool read = readWholeFile(file, forString ? 1 : 0, &bytes, &length, &bytesRead);
    std::fclose(file);
    if (!read) {
        std::free(bytes);
        return result;
    }
    if (forString) {
        bytes[bytesRead] = '\0';
    }
    if (bytesRead == 0) {
        std::free(bytes);
        return result;
    }
    // The size passed leaves out the NUL, so it counts only bytes that came from the file.
    result.fastSet(bytes, static_cast<ptrdiff_t>(bytesRead));
    return result;
}

// Unlike getData, an empty file is a success here: the result is a non-null block with size 0,
// which the caller still has to free. Test the pointer, not the size, for failure.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    ssize_t ignored = 0;
    ssize_t* outSize = size != nullptr ? size : &ignored;
    *outSize = 0;
    if (filename.empty() || mode == nullptr) {
        return nullptr;
    }
    const std::string fullPath = fullPathForFilename(filename);
    if (!isAbsolutePath(fullPath)) {
        return nullptr;
    }
    FILE* file = openToRead(fullPath, mode);
    if (file == nullptr) {
        return nullptr;
    }
    unsigned char* bytes = nullptr;
    size_t length = 0;
    size_t bytesRead = 0;
    const bool read = readWholeFile(file, 0, &bytes, &length, &bytesRead);
    std::fclose(file);
    // ssize_t is signed, so a count above its maximum would turn negative in the cast below.
    if (!read || bytesRead > static_cast<size_t>(std::numeric_limits<ssize_t>::max())) {
        std::free(bytes);
        return nullptr;
    }
    *outSize = static_cast<ssize_t>(bytesRead);
    return bytes;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    ssize_t ignored = 0;
    ssize_t* outSize = size != nullptr ? size : &ignored;
    *outSize = 0;
    if (zipFilePath.empty()) {
        return nullptr;
    }
    const std::string archivePath = fullPathForFilename(zipFilePath);
    if (!isAbsolutePath(archivePath)) {
        return nullptr;
    }
    unzFile zip = unzOpen64(archivePath.c_str());
    if (zip == nullptr) {
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    bool memberOpen = false;
    bool ok = false;
    // Runs once; each break jumps to the shared cleanup, which uses memberOpen and ok to decide
    // what to close and free.
    do {
        if (unzLocateFile(zip, filename.c_str(), 1) != UNZ_OK) {
            break;
        }
        char memberName[260];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, memberName, sizeof memberName, nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // Checked before the malloc, so a header claiming a huge size costs no memory.
        if (info.uncompressed_size > kMaxZipMemberSize) {
            log("refused zip member %s of %s: %llu bytes is more than allowed", filename.c_str(),
                archivePath.c_str(), static_cast<unsigned long long>(info.uncompressed_size));
            break;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            break;
        }
        memberOpen = true;
        const auto expected = static_cast<size_t>(info.uncompressed_size);
        // The extra byte keeps an empty member from asking for 0 bytes; such a member returns a
        // non-null block with size 0.
        buffer = static_cast<unsigned char*>(std::malloc(expected + 1));
        if (buffer == nullptr) {
            break;
        }
        size_t got = 0;
        bool streamFailed = false;
        while (got < expected) {
            // At most 1 MiB is asked for per call, so the count fits the unsigned argument and the
            // int result. A 2.5 MiB member takes at least three calls.
            const size_t chunk = std::min<size_t>(expected - got, 1u << 20);
            const int n = unzReadCurrentFile(zip, buffer + got, static_cast<unsigned>(chunk));
            if (n < 0) {
                streamFailed = true;
                break;
            }
            // The stream ended early; got stays below expected and the check after the loop
            // rejects the member.
            if (n == 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        // A header that promises more than the stream gives, or a damaged stream, fails.
        if (streamFailed || got != expected) {
            break;
        }
        // Cleared before the close, so that a CRC failure does not make the cleanup close the
        // member a second time.
        memberOpen = false;
        if (unzCloseCurrentFile(zip) != UNZ_OK) {  // also reports a CRC mismatch
            break;
        }
        *outSize = static_cast<ssize_t>(expected);
        ok = true;
    } while (false);
    if (memberOpen) {
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    if (!ok) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

// A cached path is returned without looking at the disk again. Misses are not cached, so a file
// that appears later is found by the next call.
std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty()) {
        return "";
    }
    if (isAbsolutePath(filename)) {
        return filename;
    }
    const auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) {
        return cached->second;
    }
    const std::string found = searchFullPath(filename);
    return found.empty() ? filename : found;
}

std::string FileUtils::searchFullPath(const std::string& filename) {
    // The checks below run on the renamed name, so the rename table cannot lead outside the search
    // paths either.
    const std::string newFilename = getNewFilename(filename);
    if (newFilename.empty()) {
        return "";
    }
    // Resource names stay inside the places searched: no absolute renames, no way up.
    if (isAbsolutePath(newFilename)) {
        log("refused resource %s: an absolute path is not a resource", newFilename.c_str());
        return "";
    }
    if (leavesItsRoot(newFilename)) {
        log("refused resource %s: it leaves the resource root", newFilename.c_str());
        return "";
    }
    // Search paths take priority over resolutions. With paths A/, B/ and orders "hd/", "" the
    // tries are A/hd/, A/, B/hd/, B/, so a plain file in A/ wins over an hd one in B/.
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // Keyed by the requested name, not the renamed one, because fullPathForFilename
                // looks it up before any renaming.
                _fullPathCache.insert_or_assign(filename, fullPath);
                return fullPath;
            }
        }
    }
    return "";
}

// Depends on a subclass overriding getValueMapFromFile: the version here returns an empty map,
// which ends the load early.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    const ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) {
        return;
    }
    const auto metadata = dict.find("metadata");
    if (metadata == dict.end()) {
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    const auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) {
        return;
    }
    const auto filenames = dict.find("filenames");
    setFilenameLookupDictionary(filenames == dict.end() ? ValueMapNull : filenames->second.asValueMap());
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached paths were found through the old table and could now point to the wrong file.
    _fullPathCache.clear();
    if (&filenameLookupDict != &_filenameLookupDict) {
        _filenameLookupDict = filenameLookupDict;
    }
}

// Works on the text of the path alone and does not check that the file exists. Folding comes
// first, so "/res/ui/../../etc/x" is compared as "/etc/x" and fails against "/res/".
std::string FileUtils::confinedResourcePath(const std::string& path, const std::string& besideDirectory) const {
    const std::optional<std::string> folded = foldedPath(path);
    if (!folded || folded->empty()) {
        return "";
    }
    if (!isAbsolutePath(*folded)) {
        // A resource name: the search keeps it under the search paths.
        return *folded;
    }
    if (isAbsolutePath(besideDirectory) && isInsideDirectory(*folded, besideDirectory)) {
        return *folded;
    }
    for (const std::string& searchPath : _searchPathArray) {
        // Relative search paths lie inside the bundle's resources.
        const std::string directory =
            isAbsolutePath(searchPath) ? searchPath : host::Paths::resourceRoot() + searchPath;
        if (isInsideDirectory(*folded, directory)) {
            return *folded;
        }
    }
    return "";
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
    const size_t slash = relativeFile.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : relativeFile.substr(0, slash + 1);
    // Only `filename` is looked up in the rename table, before the directory is added.
    // "ui/sheet.plist" and "a.png" give "ui/a.png".
    return directory + getNewFilename(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (std::string order : searchResolutionsOrder) {
        if (order.empty()) {
            hasEmpty = true;
        } else if (order.back() != '/') {
            order += '/';
        }
        _searchResolutionsOrderArray.push_back(std::move(order));
    }
    // The plain directory is always tried: {"hd"} becomes {"hd/", ""}. A caller who lists "" keeps
    // it at the chosen position.
    if (!hasEmpty) {
        _searchResolutionsOrderArray.push_back("");
    }
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string entry = order;
    if (!entry.empty() && entry.back() != '/') {
        entry += '/';
    }
    // Position decides priority. After init the list is {""}; adding "hd" at the back gives {"",
    // "hd/"}, so plain files still win, while the front gives {"hd/", ""}.
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), std::move(entry));
    } else {
        _searchResolutionsOrderArray.push_back(std::move(entry));
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() { return _searchResolutionsOrderArray; }

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool hasDefaultRoot = false;
    for (const std::string& entry : searchPaths) {
        // Relative entries are placed under the default root. With an empty root, {"ui"} becomes
        // {"ui/", ""}, the root being added last as the fallback.
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        if (path == _defaultResRootPath) {
            hasDefaultRoot = true;
        }
        _searchPathArray.push_back(std::move(path));
    }
    if (!hasDefaultRoot) {
        _searchPathArray.push_back(_defaultResRootPath);
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const { return _searchPathArray; }

bool FileUtils::isFileExist(const std::string& filePath) {
    if (filePath.empty()) {
        return false;
    }
    if (isAbsolutePath(filePath)) {
        return isFileExistInternal(filePath);
    }
    // A cached name counts as existing without a look at the disk. Otherwise the search runs and
    // caches a hit, so a following fullPathForFilename is cheap.
    if (_fullPathCache.count(filePath) > 0) {
        return true;
    }
    return !searchFullPath(filePath).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path.front() == '/'; }

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() { return s_popupNotify; }

// This and the two functions below handle no property lists themselves; they report an empty
// result or failure until a subclass overrides them.
ValueMap FileUtils::getValueMapFromFile(const std::string&) { return ValueMap(); }

bool FileUtils::writeToFile(ValueMap&, const std::string&) { return false; }

ValueVector FileUtils::getValueVectorFromFile(const std::string&) { return ValueVector(); }

std::string FileUtils::getNewFilename(const std::string& filename) {
    // One lookup, not a chain: with a -> b and b -> c, "a" gives "b".
    const auto found = _filenameLookupDict.find(filename);
    return found == _filenameLookupDict.end() ? filename : found->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) {
    const size_t slash = filename.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? filename : filename.substr(slash + 1);
    // The resolution goes between the name's own directory and the file: "ui/a.png" with "hd/" in
    // "/res/" is looked up as "/res/ui/hd/a.png".
    return getFullPathForDirectoryAndFilename(searchPath + directory + resolutionDirectory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += filename;
    // A relative directory gives a relative path here, and the readers do not open those.
    return isFileExistInternal(path) ? path : "";
}

}  // namespace kumo
