#pragma once

#include "kumo/foundation/Map.h"
#include "kumo/foundation/Ref.h"
#include "kumo/studio/armature/AnimationData.h"
#include "kumo/studio/armature/ArmatureData.h"
#include "kumo/studio/armature/ArmatureFileRecord.h"
#include "kumo/studio/armature/TextureData.h"

#include <string>
#include <unordered_map>

namespace studio {

/// The process-wide cache of loaded armature data: armature, animation and texture
/// definitions by name, and per export file what that file contributed. Names are global:
/// a name from one file replaces the same name from another. Main thread only.
class ArmatureDataManager : public kumo::Ref {
public:
    /// The manager, made on first use.
    static ArmatureDataManager* getInstance();
    /// Frees the manager and forgets every loaded file, so the next use starts empty.
    static void destroyInstance();

    ~ArmatureDataManager() override;

    /// Empties the three maps; true.
    virtual bool init();
    /// Takes away everything the export registered (also what another file registered
    /// later under the same names), unloads its sprite sheets and lets it be loaded again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    /// Loads an export once and registers its data; turns on loading of the sprite sheets
    /// exports name.
    void addArmatureFileInfo(const std::string& configFilePath);
    /// Makes sure the export has a record.
    void addRelativeData(const std::string& configFilePath);
    /// The export's record, or null.
    const ArmatureFileRecord* getRelativeData(const std::string& configFilePath) const;

    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id) const { return _armatureDatas.at(id); }
    void removeArmatureData(const std::string& id) { _armatureDatas.erase(id); }

    void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id) const { return _animationDatas.at(id); }
    void removeAnimationData(const std::string& id) { _animationDatas.erase(id); }

    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id) const { return _textureDatas.at(id); }
    void removeTextureData(const std::string& id) { _textureDatas.erase(id); }

    /// Records the sheet for the export and loads its frames with the image.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    const kumo::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const kumo::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const kumo::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

private:
    ArmatureDataManager() = default;

    ArmatureFileRecord& recordFor(const std::string& configFilePath);

    kumo::Map<std::string, ArmatureData*> _armatureDatas;
    kumo::Map<std::string, AnimationData*> _animationDatas;
    kumo::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, ArmatureFileRecord> _relativeDatas;
};

}  // namespace studio
