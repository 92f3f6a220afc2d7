#pragma once

#include "kumo/foundation/Data.h"
#include "kumo/foundation/Value.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace kumo {

/// The process-wide file-access object. It turns short resource names ("fonts/a.ttf")
/// into full paths by trying every search path with every resolution order, remembers
/// each answer, reads whole files, reads and writes property lists and tells where the
/// writable directory is. The platform subclass answers where resources live.
///
/// A name that is found nowhere comes back from fullPathForFilename as it was given: a
/// relative name, which the readers here never open (it would be opened relative to the
/// working directory, which is not a resource location).
///
/// Main thread only.
class FileUtils {
public:
    /// The platform's file access, created (and initialised) on first use.
    static FileUtils* getInstance();
    /// Deletes the singleton; a later getInstance makes a fresh one.
    static void destroyInstance();

    /// Largest member read out of a zip archive; bigger members are refused.
    static constexpr unsigned long long kMaxZipMemberSize = 256ull * 1024 * 1024;

    virtual ~FileUtils();

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    /// Forgets every resolved full path.
    virtual void purgeCachedEntries();

    /// The file's text up to its first NUL byte; "" when it cannot be read.
    virtual std::string getStringFromFile(const std::string& filename);
    /// The file's bytes; a null Data when it cannot be read or is empty.
    virtual Data getDataFromFile(const std::string& filename);

    /// The whole file, opened with the fopen `mode`, in a block from malloc that the caller
    /// frees; `*size` gets the number of bytes read. Null with `*size` 0 on failure.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);

    /// One member of a zip archive, uncompressed, in a block from malloc that the caller
    /// frees; `*size` gets its length. The archive's name resolves like any other name.
    /// Null with `*size` 0 when the archive or the member (matched case-sensitively)
    /// cannot be read, is damaged, holds less than its header claims or is too big.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    /// The full path of a resource name (see the class comment); "" for "".
    virtual std::string fullPathForFilename(const std::string& filename);

    /// Reads a rename table from a property list: its "metadata" map must say "version" 1;
    /// its "filenames" map becomes the lookup dictionary. Anything else changes nothing.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    /// Replaces the rename table (requested name -> name to search for).
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);

    /// The directory of `relativeFile` (up to its last '/') followed by the renamed
    /// `filename`; no search.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    /// Adds one resolution order at the front or the back. Names already resolved keep
    /// their cached paths until the cache is purged.
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    /// The writable directory, ending with '/'.
    virtual std::string getWritablePath() const = 0;

    /// Whether the absolute path or the resource name exists.
    virtual bool isFileExist(const std::string& filePath);
    /// True when the path starts with '/'.
    virtual bool isAbsolutePath(const std::string& path) const;

    /// A path that a resource file names (a texture of a sheet, a tile map or a particle
    /// list), with its "." and ".." steps folded away, when reading it keeps to the
    /// resources: a relative path that does not climb above its start, or an absolute path
    /// inside `besideDirectory` (the naming file's directory) or inside a search path. ""
    /// otherwise: a file must not reach the rest of the file system through what it names.
    std::string confinedResourcePath(const std::string& path, const std::string& besideDirectory) const;

    /// A process-wide flag that the particle system saves and restores around image
    /// loads; no file operation reads it.
    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify();

    /// The dictionary in a property list; empty when it cannot be read.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    /// Writes the map as a property list to exactly `fullPath`. True when it was written.
    virtual bool writeToFile(ValueMap& dict, const std::string& fullPath);
    /// The array in a property list; empty when it cannot be read.
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

protected:
    FileUtils();

    /// One empty search path (the default root) and one empty resolution order.
    virtual bool init();

    /// The rename table's entry for the name, or the name itself.
    virtual std::string getNewFilename(const std::string& filename);

    /// Whether the file exists: an absolute path in the file system, else a resource.
    virtual bool isFileExistInternal(const std::string& filePath) const = 0;

    /// The full path of `filename` looked up in `searchPath` + its own directory +
    /// `resolutionDirectory`; "" when it is not there.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);

    /// The path of `filename` in `directory` when it exists there, else "".
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename);

    /// Whole-file read behind getDataFromFile and getStringFromFile.
    Data getData(const std::string& filename, bool forString);

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    std::unordered_map<std::string, std::string> _fullPathCache;

    static FileUtils* s_sharedFileUtils;

private:
    /// Runs the search for a name and caches the answer under it; "" when not found.
    std::string searchFullPath(const std::string& filename);
};

}  // namespace kumo
