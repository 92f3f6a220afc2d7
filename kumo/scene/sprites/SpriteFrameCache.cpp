/*
 * Loads sprite sheets, which are dictionaries describing named frames of a texture, and keeps the
 * resulting SpriteFrame objects for lookup by name or alias. The file overloads read and check the
 * sheet, settle on a texture and pass both to addSpriteFramesWithDictionary, which turns each
 * entry into a frame. _loadedFileNames remembers the sheets that were added, so a repeated request
 * costs nothing until the sheet is removed. Removal works from the sheet's own list of names and
 * therefore reads the file again.
 */
#include "kumo/scene/sprites/SpriteFrameCache.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/GeometryText.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/FileUtils.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace kumo {

SpriteFrameCache* SpriteFrameCache::s_sharedSpriteFrameCache = nullptr;

namespace {

constexpr int kReservedEntries = 20;

// A missing key reads as an empty value, like a number 0 or an empty text.
const Value& field(const ValueMap& dict, const char* key) {
    // The result refers into the dictionary or to the shared null value, so the dictionary must
    // outlive it.
    const auto found = dict.find(key);
    return found == dict.end() ? Value::Null : found->second;
}

// A sheet without metadata counts as format 0, and so does one whose metadata names no format.
int sheetFormat(const ValueMap& dict) {
    const auto metadata = dict.find("metadata");
    if (metadata == dict.end()) {
        return 0;
    }
    return field(metadata->second.asValueMap(), "format").asInt();
}

// Why a sheet cannot be read, or null when it can. Checked before anything is added, so a
// damaged sheet adds no frame at all.
const char* sheetProblem(const ValueMap& dict) {
    // A missing entry reads as null and fails this test too, so an empty dictionary is always
    // reported as a problem.
    const Value& frames = field(dict, "frames");
    if (frames.getType() != Value::Type::MAP) {
        return "it has no \"frames\" dictionary";
    }
    const int format = sheetFormat(dict);
    if (format < 0 || format > 3) {
        return "its format is unknown";
    }
    for (const auto& entry : frames.asValueMap()) {
        if (entry.second.getType() != Value::Type::MAP) {
            return "one of its frames is not a dictionary";
        }
    }
    return nullptr;
}

struct FrameValues {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size untrimmedSize;
};

// Expects a format that sheetProblem has let through, so the default branch stands for format 3
// alone.
FrameValues readFrame(const ValueMap& frame, int format) {
    FrameValues values;
    switch (format) {
        case 0: {
            values.rect = Rect(field(frame, "x").asFloat(), field(frame, "y").asFloat(),
                               field(frame, "width").asFloat(), field(frame, "height").asFloat());
            values.offset = Vec2(field(frame, "offsetX").asFloat(), field(frame, "offsetY").asFloat());
            // In float: the absolute value of the smallest int does not fit an int.
            values.untrimmedSize = Size(std::fabs(static_cast<float>(field(frame, "originalWidth").asInt())),
                                        std::fabs(static_cast<float>(field(frame, "originalHeight").asInt())));
            break;
        }
        case 1:
        case 2:
            values.rect = RectFromString(field(frame, "frame").asString());
            // Formats 1 and 2 share their keys; the rotated flag counts in format 2 and is ignored
            // in format 1.
            values.rotated = format == 2 && field(frame, "rotated").asBool();
            values.offset = PointFromString(field(frame, "offset").asString());
            values.untrimmedSize = SizeFromString(field(frame, "sourceSize").asString());
            break;
        default: {
            const Rect textureRect = RectFromString(field(frame, "textureRect").asString());
            const Size spriteSize = SizeFromString(field(frame, "spriteSize").asString());
            // Position and size come from different keys, and the size inside textureRect is not
            // used: a textureRect at (2, 4) of 70 by 40 with a spriteSize of 64 by 32 gives a
            // rectangle at (2, 4) of 64 by 32.
            values.rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            values.rotated = field(frame, "textureRotated").asBool();
            values.offset = PointFromString(field(frame, "spriteOffset").asString());
            values.untrimmedSize = SizeFromString(field(frame, "spriteSourceSize").asString());
            break;
        }
    }
    return values;
}

}  // namespace

// Created at the first call and kept by the reference from new until destroyInstance releases it.
// No lock guards the creation, so calls belong on one thread.
SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_sharedSpriteFrameCache == nullptr) {
        s_sharedSpriteFrameCache = new SpriteFrameCache();
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    // The pointer is cleared before the release, so a getInstance call made during destruction
    // would not return the dying object.
    SpriteFrameCache* cache = std::exchange(s_sharedSpriteFrameCache, nullptr);
    if (cache != nullptr) {
        cache->release();
    }
}

SpriteFrameCache::~SpriteFrameCache() {
    delete _loadedFileNames;
    _spriteFrames.clear();
}

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(kReservedEntries);
    _spriteFramesAliases.reserve(kReservedEntries);
    // A second init keeps the record of loaded sheets.
    if (_loadedFileNames == nullptr) {
        _loadedFileNames = new std::set<std::string>();
    }
    return true;
}

// Reports each failure in the log and returns an empty map. Callers can rely on that as the sign
// of failure, since a map that passed sheetProblem holds at least its frames.
ValueMap SpriteFrameCache::readSheet(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (!files->isFileExist(fullPath)) {
        log("SpriteFrameCache: skipped the sheet %s: there is no such file", plist.c_str());
        return ValueMap();
    }
    ValueMap dict = files->getValueMapFromFile(fullPath);
    if (const char* problem = sheetProblem(dict)) {
        log("SpriteFrameCache: skipped the sheet %s: %s", plist.c_str(), problem);
        return ValueMap();
    }
    return dict;
}

std::string SpriteFrameCache::texturePathForSheet(const std::string& textureFileName, const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    // An absolute texture name is refused at once. A relative one is resolved against the sheet's
    // location and must then be accepted by confinedResourcePath, which is also given the sheet's
    // directory: for ui/menu.plist that is ui.
    if (!files->isAbsolutePath(textureFileName)) {
        // A sheet named by its full path may have its texture beside it or in the resources.
        const std::size_t slash = plist.rfind('/');
        const std::string path = files->confinedResourcePath(files->fullPathFromRelativeFile(textureFileName, plist),
                                                             plist.substr(0, slash));
        if (!path.empty()) {
            return path;
        }
    }
    log("SpriteFrameCache: refused the texture %s of the sheet %s: it lies outside the resources",
        textureFileName.c_str(), plist.c_str());
    return "";
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // Compares the name exactly as given, so another spelling of the same path is read again; its
    // frames are then passed over by name.
    if (_loadedFileNames->count(plist) > 0) {
        return;
    }
    ValueMap dict = readSheet(plist);
    if (dict.empty()) {
        return;
    }

    std::string texturePath;
    const auto metadata = dict.find("metadata");
    const std::string textureFileName =
        metadata == dict.end() ? "" : field(metadata->second.asValueMap(), "textureFileName").asString();
    if (!textureFileName.empty()) {
        texturePath = texturePathForSheet(textureFileName, plist);
    } else {
        // The sheet's own name with ".png" for its extension.
        const std::size_t slash = plist.rfind('/');
        const std::size_t dot = plist.rfind('.');
        // A dot before the last slash belongs to a directory and not to an extension: v1.2/menu is
        // skipped, while ui/menu.plist leads to ui/menu.png.
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
            log("SpriteFrameCache: skipped the sheet %s: it names no texture and has no extension",
                plist.c_str());
            return;
        }
        texturePath = plist.substr(0, dot) + ".png";
    }
    if (texturePath.empty()) {
        return;
    }

    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(texturePath);
    // Returns without recording the sheet, so a later call tries again.
    if (texture == nullptr) {
        return;
    }
    addSpriteFramesWithDictionary(dict, texture);
    _loadedFileNames->insert(plist);
}

// Leaves the choice of texture to the caller and ignores the one the sheet may name. Which texture
// was used is not recorded: once the sheet counts as loaded, a call with a different texture
// changes nothing.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (_loadedFileNames->count(plist) > 0) {
        return;
    }
    ValueMap dict = readSheet(plist);
    if (dict.empty()) {
        return;
    }
    addSpriteFramesWithDictionary(dict, texture);
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    // The texture is requested before the sheet is looked at, so this happens even for a sheet
    // that is already loaded.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(textureFileName);
    if (texture != nullptr) {
        addSpriteFramesWithFile(plist, texture);
    }
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dict, Texture2D* texture) {
    // Sheets read by readSheet have passed this check already; it matters for a dictionary that
    // comes from elsewhere, since the code below relies on the format and on every entry being a
    // dictionary.
    if (const char* problem = sheetProblem(dict)) {
        log("SpriteFrameCache: skipped a sheet: %s", problem);
        return;
    }
    const int format = sheetFormat(dict);
    for (const auto& [name, entry] : field(dict, "frames").asValueMap()) {
        // The first frame of a name wins. The entry is skipped as a whole, so its aliases are not
        // registered either.
        if (_spriteFrames.at(name) != nullptr) {
            continue;
        }
        const ValueMap& frame = entry.asValueMap();
        const FrameValues values = readFrame(frame, format);
        if (format == 3) {
            for (const Value& alias : field(frame, "aliases").asValueVector()) {
                const std::string aliasName = alias.asString();
                if (!aliasName.empty()) {
                    // Stores the frame's name and not the frame, so the alias holds no reference.
                    // If two frames claim the same alias, the one handled later gets it.
                    _spriteFramesAliases[aliasName] = Value(name);
                }
            }
        }
        SpriteFrame* spriteFrame = SpriteFrame::createWithTexture(texture, values.rect, values.rotated,
                                                                  values.offset, values.untrimmedSize);
        if (spriteFrame != nullptr) {
            _spriteFrames.insert(name, spriteFrame);
        }
    }
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    // A file that cannot be read yields no names to remove; the frames stay, and the sheet still
    // counts as loaded.
    if (dict.empty()) {
        return;
    }
    removeSpriteFramesFromDictionary(dict);
    // Forgetting the name is what allows the sheet to be added again.
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dict) {
    // The names are gathered first and erased in one call, and names without a cached frame are
    // left out. Aliases are not touched; one whose frame is gone resolves to null in
    // getSpriteFrameByName.
    std::vector<std::string> held;
    for (const auto& entry : field(dict, "frames").asValueMap()) {
        if (_spriteFrames.at(entry.first) != nullptr) {
            held.push_back(entry.first);
        }
    }
    _spriteFrames.erase(held);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    // A real frame takes precedence over an alias of the same name.
    if (SpriteFrame* frame = _spriteFrames.at(name)) {
        return frame;
    }
    const auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) {
        return nullptr;
    }
    const std::string target = alias->second.asString();
    // Follows a single step: the target is looked up among the frames and not among the aliases,
    // so circular aliases cannot cause a loop.
    return target.empty() ? nullptr : _spriteFrames.at(target);
}

}  // namespace kumo
