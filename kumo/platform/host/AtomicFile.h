#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace host {

/// The folder a path lies in ("." for a bare name, "/" at the root), and its last name.
std::string directoryOf(const std::string& path);
std::string nameOf(const std::string& path);

/// Replaces the file at `path` with `bytes` so that a crash at any moment leaves either
/// the old file or the new one, never a torn mix: the bytes go to a temporary file beside
/// it ("<path>.tmp.XXXXXX"), which is flushed to disk (fsync) and then renamed over the
/// old file; the directory is flushed after the rename. The directory must exist.
/// False, with the reason in `error` when given, when any step fails; the temporary file
/// is removed then and the old file is untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         mode_t mode = 0644);

/// Removes temporary files that an interrupted atomic write of `path` left behind.
void removeStaleTemporaryFiles(const std::string& path);
/// The same, reading each folder once a process: the first call for a folder lists it and
/// notes the leftovers of every file there; each file's own are removed the first time
/// its path is asked for. The first atomic write of each file does so, so what a crash
/// left beside any file written this way is cleared at the next run that writes it, and a
/// program writing many new files into one folder (screenshots) lists it once, not once a
/// file; a reader calls it to clear them at its first look.
void removeStaleTemporaryFilesOnce(const std::string& path);

/// Why `readRegularFile` read nothing.
enum class ReadFailure {
    /// The file is there but could not be opened or read: no permission, an I/O error, too
    /// many open files, no memory. Nothing is known about its content; it is to be left as
    /// it is.
    CannotAccess,
    /// What is there is no regular file: a directory, a pipe, a device, a socket, a link to
    /// nothing.
    NotARegularFile,
    /// A regular file larger than asked for.
    TooLarge,
};

/// Reads the whole file at `path` when it is a regular file of at most `maxBytes` bytes. The
/// file is opened without blocking, so a named pipe or a device never stalls the caller;
/// anything that is not a regular file is refused, and so is a larger file (nothing past
/// `maxBytes` + 1 bytes is read, also from a file that grows meanwhile). False with the
/// reason in `error` and its kind in `failure`. A missing file is `CannotAccess` too: the
/// caller that cares looks first.
bool readRegularFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* error = nullptr,
                     ReadFailure* failure = nullptr);

/// The blocks a file is read in where it is not held whole (hashed, copied, compared): held
/// on the heap, so that a refusal of memory reaches its caller as any other would.
constexpr size_t kFileBlockBytes = 256u << 10;

/// Reads the file at `path` as `readRegularFile` does, but a block at a time, handing each
/// block to `eachBlock` in turn and holding no more than one: the same refusals, the same
/// reasons.
bool readRegularFileInBlocks(const std::string& path, size_t maxBytes,
                             const std::function<void(std::string_view)>& eachBlock, std::string* error = nullptr,
                             ReadFailure* failure = nullptr);

/// Moves whatever is at `path` (a file, a link, a pipe, a directory) to a new name beside it,
/// "<path>.<suffix>", or "<path>.<suffix>-2", "-3", ... when that name is taken: an entry
/// already there is never replaced. Nothing is read or copied: a link is moved as a link,
/// whatever it points to. True with the new path in `keptAs`; false with the reason in
/// `error`, the entry left where it was.
bool moveAside(const std::string& path, const std::string& suffix, std::string* keptAs,
               std::string* error = nullptr);

/// Keeps `bytes` (what was read of the file at `path`, which stays where it is) in a new
/// file beside it, under the same choice of names, flushed to disk with its directory.
bool keepBytesAside(const std::string& path, const std::string& suffix, std::string_view bytes,
                    std::string* keptAs, std::string* error = nullptr);

/// Copies the regular file at `path`, which stays where it is, into a new file beside it under
/// the names `keepBytesAside` gives, a block at a time, flushed to disk with its directory;
/// `eachBlock` is handed each block copied, in turn, so that it sees exactly the copy's bytes.
/// The file is read as `readRegularFile` reads it: false, with the reason in `error` and its
/// kind in `failure`, for anything it refuses (a file that grows past `maxBytes` while it is
/// copied is `TooLarge`); a copy that cannot be written is `CannotAccess`. Nothing is left
/// beside the file on a failure, an exception included.
bool keepFileAside(const std::string& path, const std::string& suffix, size_t maxBytes, std::string* keptAs,
                   std::string* error, ReadFailure* failure, const std::function<void(std::string_view)>& eachBlock);

/// The steps of an atomic write, reported to the test hook.
enum class AtomicWriteStage {
    TemporaryCreated,  // the temporary file exists and is empty
    HalfWritten,       // half of the bytes are in the temporary file
    Written,           // all bytes are written, not yet flushed
    Synced,            // flushed to disk, not yet renamed
    Renamed,           // the new file is in place
};

/// Lets a test stop a write at a chosen step (a forked child may kill itself there).
/// An empty function removes the hook.
void setAtomicWriteHookForTesting(std::function<void(AtomicWriteStage)> hook);

}  // namespace host
