#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class KSSoundEngine;

/// Turns sound file paths into buffer ids of a sound engine, loading each file once.
/// Ids freed by a release are handed out again, the most recently freed first.
class KSBufferManager {
public:
    explicit KSBufferManager(KSSoundEngine* soundEngine);

    /// The file's buffer id, loading it into a new id when `create` is set; -1 when the
    /// file is not loaded (and not created) or cannot be loaded.
    int bufferForFile(const std::string& filePath, bool create);
    /// Unloads the file's buffer and frees its id; nothing for a file not loaded.
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> loadedBuffers;
    std::vector<int> freedBuffers;  // a stack
    KSSoundEngine* soundEngine;
    int nextBufferId = 0;
};
