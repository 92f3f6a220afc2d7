#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace host {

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

/// Keeps the bytes of the file at `path` under a new name beside it, "<path>.<suffix>", or
/// "<path>.<suffix>-2", "-3", ... when that name is taken: a file already there is never
/// replaced. The file itself stays where it is, so a crash at any moment loses neither:
/// the copy is created afresh (never over another file) and flushed to disk with its
/// directory. True with the new path in `keptAs`; false with the reason in `error`.
bool keepFileAside(const std::string& path, const std::string& suffix, std::string* keptAs,
                   std::string* error = nullptr);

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
