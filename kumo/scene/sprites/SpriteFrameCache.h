#pragma once

#include "kumo/foundation/Map.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Value.h"
#include "kumo/scene/sprites/SpriteFrame.h"

#include <set>
#include <string>

namespace kumo {

class Texture2D;

/// The process-wide table of sprite frames by name, filled from sprite-sheet property lists
/// (formats 0 to 3). The first sheet that names a frame wins; a sheet file is read once.
///
/// Sheets are outside input: a sheet without a "frames" dictionary, with an unknown format
/// or with an entry that is no dictionary is skipped whole with a log line, and a texture
/// name in a sheet that would resolve outside the resources is refused.
///
/// Main thread only.
class SpriteFrameCache : public Ref {
public:
    /// The cache, created on first use.
    static SpriteFrameCache* getInstance();
    /// Releases the cache; the next getInstance makes a new one.
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    /// Loads a sheet and its texture (the metadata's "textureFileName" beside the sheet, or
    /// the sheet's name with ".png" for its extension). Nothing when already loaded; nothing
    /// is recorded when the texture cannot be loaded.
    void addSpriteFramesWithFile(const std::string& plist);
    /// Loads a sheet whose frames use the given texture.
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    /// Loads a sheet with a texture from the texture cache; nothing when it cannot be loaded.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    /// Adds the frames of a sheet already read; names already held are kept.
    void addSpriteFramesWithDictionary(ValueMap& dict, Texture2D* texture);

    /// Removes the frames a sheet names and forgets that it was loaded.
    void removeSpriteFramesFromFile(const std::string& plist);
    /// Removes the frames named under "frames"; aliases stay.
    void removeSpriteFramesFromDictionary(ValueMap& dict);

    /// The frame of that name or alias, or null. Looking up adds nothing.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

protected:
    SpriteFrameCache() = default;

    /// The full path of a texture named inside a sheet, or "" when it would leave the
    /// resources.
    std::string texturePathForSheet(const std::string& textureFileName, const std::string& plist);
    /// Reads the sheet at the sheet name's full path; empty with a log line when the sheet
    /// cannot be used.
    ValueMap readSheet(const std::string& plist);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames = nullptr;

private:
    static SpriteFrameCache* s_sharedSpriteFrameCache;
};

}  // namespace kumo
