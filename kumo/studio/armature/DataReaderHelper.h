#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/studio/armature/ArmatureReadContext.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace studio {

class FrameData;
class MovementBoneData;

/// Reads armature export files into armature, animation and texture definitions and
/// registers them with the armature data manager: JSON (".json", ".ArmatureJson"), XML
/// (".xml") and the studio's binary form (".ksb"). Each path is loaded once. Loading is
/// synchronous, on the main thread.
class DataReaderHelper : public kumo::Ref {
public:
    /// The reader, made on first use.
    static DataReaderHelper* getInstance();
    /// Frees the reader and its list of loaded paths.
    static void destroyInstance();

    ~DataReaderHelper() override = default;

    /// Loads the export once and registers what it defines. A path compares as text. A
    /// file that cannot be read, has no reader for its extension or does not parse is
    /// logged and not counted as loaded, so a later call tries again.
    void addDataFromFile(const std::string& filePath);
    /// Forgets that the path was loaded (its last entry), so that it loads again.
    void removeConfigFile(const std::string& filePath);
    /// Whether the path counts as loaded.
    bool isConfigFileLoaded(const std::string& filePath) const;

    /// The JSON reader: false when the text does not parse.
    static bool addDataFromJsonCache(const std::string& fileContent, ArmatureReadContext* context);
    /// The XML reader: false when the text does not parse or has no root element.
    static bool addDataFromCache(const std::string& fileContent, ArmatureReadContext* context);
    /// The binary reader: false when the bytes are not a valid binary tree.
    static bool addDataFromBinaryCache(const char* fileContent, std::size_t size, ArmatureReadContext* context);

    /// Appends a key frame read from an export of that data version: below 0.3 key frames
    /// are given by length, so the frame starts where the ones before it end.
    static void addKeyFrame(MovementBoneData* movementBoneData, FrameData* frame, float dataVersion);
    /// Finishes a timeline read from an export of that data version. Below 1.0 (and in
    /// every XML export) skews may jump by more than half a turn between key frames: each
    /// earlier frame is moved by a full turn towards its successor, walking from the end.
    /// Below 0.3 the timeline ends with a copy of its last frame at its total length (an
    /// empty timeline stays empty).
    static void closeTimeline(MovementBoneData* movementBoneData, float dataVersion);

private:
    DataReaderHelper() = default;

    /// The sheet an export names by its image: "<stem>.plist" with "<stem>.png" from the
    /// export's folder, recorded for the export. A name without "." is the stem.
    static void loadSpriteSheet(const std::string& imageName, const ArmatureReadContext& context);

    /// Every path loaded, in order.
    std::vector<std::string> _configFileList;
    /// Held around file reads.
    std::mutex _getFileMutex;
};

}  // namespace studio
