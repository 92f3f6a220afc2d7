#pragma once

#include <string>

/// One file to load into one buffer id in the background.
struct KSBufferLoadRequest {
    std::string filePath;
    int soundId = -1;
};
