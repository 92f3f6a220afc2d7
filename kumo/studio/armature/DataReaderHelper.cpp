/*
 * Loads an armature export by path and holds the timeline rules its format readers share. A path
 * passes through the loaded list, the choice of reader by extension, the file read and the parse,
 * and joins the list only when all of them succeed. The readers get the folder and file name
 * through a context made for each load. For each timeline they call addKeyFrame per frame in file
 * order, then closeTimeline once.
 */
#include "kumo/studio/armature/DataReaderHelper.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/studio/armature/ArmatureDataManager.h"
#include "kumo/studio/armature/FrameMath.h"
#include "kumo/studio/armature/MovementBoneData.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace studio {

namespace {

DataReaderHelper* s_sharedReader = nullptr;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;

// One full turn towards the successor when the step is more than half a turn.
float towards(float previous, float current) {
    // With 3.0 followed by -3.0 the difference is -6.0, so 3.0 becomes about -3.28 and the step
    // shrinks to 0.28. At most one turn is applied.
    const double difference = static_cast<double>(current) - previous;
    if (difference < -kPi) {
        return static_cast<float>(previous - kTwoPi);
    }
    if (difference > kPi) {
        return static_cast<float>(previous + kTwoPi);
    }
    return previous;
}

}  // namespace

DataReaderHelper* DataReaderHelper::getInstance() {
    if (s_sharedReader == nullptr) {
        s_sharedReader = new DataReaderHelper();
    }
    return s_sharedReader;
}

void DataReaderHelper::destroyInstance() {
    if (s_sharedReader != nullptr) {
        s_sharedReader->release();
        s_sharedReader = nullptr;
    }
}

bool DataReaderHelper::isConfigFileLoaded(const std::string& filePath) const {
    return std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end();
}

void DataReaderHelper::removeConfigFile(const std::string& filePath) {
    auto it = std::find(_configFileList.rbegin(), _configFileList.rend(), filePath);
    if (it != _configFileList.rend()) {
        // The base of a reverse iterator points one element past it, so the iterator is advanced
        // first to erase the match itself.
        _configFileList.erase(std::next(it).base());
    }
}

void DataReaderHelper::addDataFromFile(const std::string& filePath) {
    if (isConfigFileLoaded(filePath)) {
        return;
    }

    ArmatureReadContext context;
    context.fileName = filePath;
    const std::size_t slash = filePath.find_last_of('/');
    if (slash != std::string::npos) {
        // The slash is kept, so that file names can be appended to the folder directly.
        context.basePath = filePath.substr(0, slash + 1);
    }
    const std::size_t dot = filePath.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : filePath.substr(dot);

    const bool isJson = extension == ".json" || extension == ".ArmatureJson";
    const bool isXml = extension == ".xml";
    const bool isBinary = extension == ".ksb";
    // The comparison is case-sensitive: ".JSON" has no reader.
    if (!isJson && !isXml && !isBinary) {
        kumo::log("DataReaderHelper: no reader for the armature file %s", filePath.c_str());
        return;
    }

    ssize_t size = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes(nullptr, &std::free);
    {
        // The lock covers the file read alone; parsing and registering run after it is released.
        std::lock_guard<std::mutex> lock(_getFileMutex);
        bytes.reset(kumo::FileUtils::getInstance()->getFileData(filePath, isBinary ? "rb" : "r", &size));
    }
    if (bytes == nullptr || size <= 0) {
        kumo::log("DataReaderHelper: cannot read the armature file %s", filePath.c_str());
        return;
    }

    const char* data = reinterpret_cast<const char*>(bytes.get());
    bool read = false;
    if (isBinary) {
        read = addDataFromBinaryCache(data, static_cast<std::size_t>(size), &context);
    } else if (isXml) {
        read = addDataFromCache(std::string(data, static_cast<std::size_t>(size)), &context);
    } else {
        read = addDataFromJsonCache(std::string(data, static_cast<std::size_t>(size)), &context);
    }
    if (!read) {
        kumo::log("DataReaderHelper: the armature file %s does not parse", filePath.c_str());
        return;
    }
    // Recorded last, so every early return above leaves the path free for another try.
    _configFileList.push_back(filePath);
}

void DataReaderHelper::loadSpriteSheet(const std::string& imageName, const ArmatureReadContext& context) {
    const std::size_t dot = imageName.find_last_of('.');
    const std::string stem = dot == std::string::npos ? imageName : imageName.substr(0, dot);
    ArmatureDataManager::getInstance()->addSpriteFrameFromFile(context.basePath + stem + ".plist",
                                                               context.basePath + stem + ".png", context.fileName);
}

void DataReaderHelper::addKeyFrame(MovementBoneData* movementBoneData, FrameData* frame, float dataVersion) {
    movementBoneData->addFrameData(frame);
    if (dataVersion < 0.3f) {
        // The running total is the start of this frame, so it is taken before the frame's own
        // length is added. From a total of 0, lengths 5 and 3 give frame IDs 0 and 5 and a total
        // of 8.
        frame->frameID = truncateToInt(movementBoneData->duration);
        movementBoneData->duration += static_cast<float>(frame->duration);
    }
}

void DataReaderHelper::closeTimeline(MovementBoneData* movementBoneData, float dataVersion) {
    auto& frames = movementBoneData->frameList;
    if (dataVersion < 1.0f) {
        // Going backwards compares each frame with a successor that is already final. Skews 3.0,
        // -3.0, 3.0 become 3.0, 3.28, 3.28 short of nothing but the last, which stays 3.0; a
        // forward walk would leave a jump behind.
        for (std::ptrdiff_t i = frames.size() - 1; i > 0; --i) {
            FrameData* previous = frames.at(i - 1);
            const FrameData* current = frames.at(i);
            previous->skewX = towards(previous->skewX, current->skewX);
            previous->skewY = towards(previous->skewY, current->skewY);
        }
    }
    if (dataVersion < 0.3f && !frames.empty()) {
        // Added directly and not through addKeyFrame, so the total length does not grow. With
        // lengths 5 and 3 the copy sits at frame 8 and gives the last key frame its span.
        auto* closing = new FrameData();
        closing->copy(frames.back());
        closing->frameID = truncateToInt(movementBoneData->duration);
        movementBoneData->addFrameData(closing);
        closing->release();
    }
}

}  // namespace studio
