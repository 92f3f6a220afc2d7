/*
 * Keeps one shared store of armature, animation and texture definitions, and beside it a record
 * per export file of the names and sprite sheets that came in through it. Loading first makes sure
 * the record exists and then hands the path to the reader; each add call notes the name in the
 * record and puts the object in its map. Removal walks that record backwards into the maps, then
 * drops the record and tells the reader to forget the file.
 */
#include "kumo/studio/armature/ArmatureDataManager.h"

#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/armature/DataReaderHelper.h"
#include "kumo/studio/armature/SpriteFrameCacheHelper.h"

namespace studio {

namespace {
// Holds the reference that came with `new`; `destroyInstance` gives it up.
ArmatureDataManager* s_sharedManager = nullptr;
}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (s_sharedManager == nullptr) {
        s_sharedManager = new ArmatureDataManager();
        if (!s_sharedManager->init()) {
            delete s_sharedManager;
            s_sharedManager = nullptr;
        }
    }
    return s_sharedManager;
}

// The reader is destroyed too, even when no manager exists, because its memory of loaded files
// must not outlive the definitions.
void ArmatureDataManager::destroyInstance() {
    DataReaderHelper::destroyInstance();
    if (s_sharedManager != nullptr) {
        s_sharedManager->release();
        s_sharedManager = nullptr;
    }
}

ArmatureDataManager::~ArmatureDataManager() {
    _animationDatas.clear();
    _armatureDatas.clear();
    _textureDatas.clear();
    _relativeDatas.clear();
}

bool ArmatureDataManager::init() {
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

// An unknown path is harmless: the lookup makes an empty record, the loops do nothing, and the
// erase at the end takes that record away again.
void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    // A copy: the removals below may run destructors, and the record itself goes last.
    const ArmatureFileRecord record = recordFor(configFilePath);
    for (const std::string& name : record.armatures) {
        removeArmatureData(name);
    }
    for (const std::string& name : record.animations) {
        removeAnimationData(name);
    }
    for (const std::string& name : record.textures) {
        removeTextureData(name);
    }
    for (const std::string& plist : record.plistFiles) {
        kumo::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plist);
    }
    _relativeDatas.erase(configFilePath);
    DataReaderHelper::getInstance()->removeConfigFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    addRelativeData(configFilePath);
    // Set before the reader runs, so it is already on while the file is read. It is never switched
    // off again for this manager.
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addRelativeData(const std::string& configFilePath) { recordFor(configFilePath); }

const ArmatureFileRecord* ArmatureDataManager::getRelativeData(const std::string& configFilePath) const {
    auto it = _relativeDatas.find(configFilePath);
    return it == _relativeDatas.end() ? nullptr : &it->second;
}

ArmatureFileRecord& ArmatureDataManager::recordFor(const std::string& configFilePath) {
    // Makes an empty record on first mention. The reference survives later insertions into the map
    // but not the erasing of its own entry, which is why removal works on a copy.
    return _relativeDatas[configFilePath];
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
    if (armatureData == nullptr) {
        return;
    }
    // Null has returned by now, so the record lists only names that really went into the map. Adds
    // that leave out the path share one record.
    recordFor(configFilePath).armatures.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
    if (animationData == nullptr) {
        return;
    }
    recordFor(configFilePath).animations.push_back(id);
    _animationDatas.insert(id, animationData);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
    if (textureData == nullptr) {
        return;
    }
    recordFor(configFilePath).textures.push_back(id);
    _textureDatas.insert(id, textureData);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    recordFor(configFilePath).plistFiles.push_back(plistPath);
    SpriteFrameCacheHelper::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

}  // namespace studio
