// The studio's binary tree form of an armature export (".ksb"): the JSON export's document,
// every value a text. A few members are read by position; each such read checks that the
// member is there.

#include "kumo/foundation/Vec2.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/KsbValue.h"
#include "kumo/studio/armature/ArmatureDataManager.h"
#include "kumo/studio/armature/ArmatureDisplayData.h"
#include "kumo/studio/armature/DataReaderHelper.h"
#include "kumo/studio/armature/ParticleDisplayData.h"
#include "kumo/studio/armature/SpriteDisplayData.h"

#include <cstring>
#include <string>

namespace studio {

namespace {

// Walks one document; the loader checked every node reachable from the root.
class BinaryArmatureReader {
public:
    // Both arguments are kept by reference and must outlive the reader. The context is also
    // written to: readArmature stores the data version there for the reads that follow.
    BinaryArmatureReader(const KsbLoader& loader, ArmatureReadContext& context)
        : _loader(loader), _context(context) {}

    const char* name(const KsbNode* node) const { return node->getName(&_loader); }
    const char* text(const KsbNode* node) const { return node->getValue(&_loader); }
    bool named(const KsbNode* node, const char* key) const { return std::strcmp(name(node), key) == 0; }
    int count(const KsbNode* node) const { return node->getChildNum(); }
    // Loops bounded by count use the result directly; reads at a fixed position test it for null
    // or check the count first. Keep to one of the two when adding a read.
    const KsbNode* child(const KsbNode* node, int index) const { return node->getChild(&_loader, index); }
    bool isObject(const KsbNode* node) const { return node->getType(&_loader) == rapidjson::kObjectType; }

    // Reads version, name and bones from members 1, 2 and 3 by position, without looking at their
    // names. As with the other read methods that return an object, the caller receives the
    // reference from new and releases it after handing the object on.
    ArmatureData* readArmature(const KsbNode* node) {
        auto* armature = new ArmatureData();
        armature->init();
        if (const KsbNode* version = child(node, 1)) {
            armature->dataVersion = ksbFloat(text(version));
        }
        // Must be set before the bones are read, since readBone picks its colour rule from it. It
        // also stays in force for animations read later, so they follow the version of the last
        // armature read before them.
        _context.currentDataVersion = armature->dataVersion;
        if (const KsbNode* armatureName = child(node, 2)) {
            armature->name = text(armatureName);
        }
        if (const KsbNode* bones = child(node, 3)) {
            for (int i = 0; i < count(bones); ++i) {
                BoneData* bone = readBone(child(bones, i));
                armature->addBoneData(bone);
                bone->release();
            }
        }
        return armature;
    }

    // Members are matched by name, so the name may come before or after the movements; unknown
    // members are skipped.
    AnimationData* readAnimation(const KsbNode* node) {
        auto* animation = new AnimationData();
        for (int i = 0; i < count(node); ++i) {
            const KsbNode* member = child(node, i);
            if (named(member, "name")) {
                animation->name = text(member);
            } else if (named(member, "mov_data")) {
                for (int m = 0; m < count(member); ++m) {
                    MovementData* movement = readMovement(child(member, m));
                    animation->addMovement(movement);
                    movement->release();
                }
            }
        }
        return animation;
    }

    // Sizes, pivots and contour vertices are stored as written: the content scale that bone and
    // key frame positions get is not applied here.
    TextureData* readTexture(const KsbNode* node) {
        auto* texture = new TextureData();
        texture->init();
        for (int i = 0; i < count(node); ++i) {
            const KsbNode* member = child(node, i);
            if (named(member, "name")) {
                texture->name = text(member);
            } else if (named(member, "width")) {
                texture->width = ksbFloat(text(member));
            } else if (named(member, "height")) {
                texture->height = ksbFloat(text(member));
            } else if (named(member, "pX")) {
                texture->pivotX = ksbFloat(text(member));
            } else if (named(member, "pY")) {
                texture->pivotY = ksbFloat(text(member));
            } else if (named(member, "contour_data")) {
                for (int c = 0; c < count(member); ++c) {
                    ContourData* contour = readContour(child(member, c));
                    texture->addContourData(contour);
                    contour->release();
                }
            }
        }
        return texture;
    }

private:
    void readColor(const KsbNode* color, BaseData* node) {
        // The four channels are read by position in the order alpha, red, green, blue. Anything
        // but an object with exactly four members leaves the channels as they were.
        if (isObject(color) && count(color) == 4) {
            node->a = ksbInt(text(child(color, 0)));
            node->r = ksbInt(text(child(color, 1)));
            node->g = ksbInt(text(child(color, 2)));
            node->b = ksbInt(text(child(color, 3)));
        }
        // Set whether or not the channels were read, so the node counts as carrying colour as soon
        // as this method is called.
        node->isUseColorInfo = true;
    }

    // The transform and colour every bone and key frame carries; true when `member` was
    // one of them.
    bool readNodeMember(const KsbNode* member, BaseData* node, float dataVersion) {
        const char* key = name(member);
        if (std::strcmp(key, "x") == 0) {
            // Positions are multiplied by the content scale while skews and scales are not: an x
            // of 10 with a content scale of 0.5 is stored as 5.
            node->x = ksbFloat(text(member)) * _context.contentScale;
        } else if (std::strcmp(key, "y") == 0) {
            node->y = ksbFloat(text(member)) * _context.contentScale;
        } else if (std::strcmp(key, "z") == 0) {
            node->zOrder = ksbInt(text(member));
        } else if (std::strcmp(key, "kX") == 0) {
            node->skewX = ksbFloat(text(member));
        } else if (std::strcmp(key, "kY") == 0) {
            node->skewY = ksbFloat(text(member));
        } else if (std::strcmp(key, "cX") == 0) {
            node->scaleX = ksbFloat(text(member));
        } else if (std::strcmp(key, "cY") == 0) {
            node->scaleY = ksbFloat(text(member));
        } else if (std::strcmp(key, "color") == 0) {
            // Below 1.1 the member is still reported as handled but its value is ignored, because
            // readOldColor supplies the colour for those versions.
            if (dataVersion >= 1.1f) {
                readColor(member, node);
            }
        } else {
            return false;
        }
        return true;
    }

    // Older exports kept the colour in the node's first member.
    void readOldColor(const KsbNode* node, BaseData* data, float dataVersion) {
        const KsbNode* first = child(node, 0);
        // The child count tells a nested colour from a plain first member such as a name, which
        // has no children. The version test is the opposite of the one in readNodeMember, so a
        // node takes its colour by one route only.
        if (dataVersion < 1.1f && first != nullptr && count(first) > 0) {
            readColor(first, data);
        }
    }

    // Each member is offered to readNodeMember first, and only those it does not recognise are
    // compared with the bone's own keys. A display that readDisplay refuses comes back null, so
    // there is nothing to add or release.
    BoneData* readBone(const KsbNode* node) {
        auto* bone = new BoneData();
        bone->init();
        const float dataVersion = _context.currentDataVersion;
        for (int i = 0; i < count(node); ++i) {
            const KsbNode* member = child(node, i);
            if (readNodeMember(member, bone, dataVersion)) {
                continue;
            }
            if (named(member, "name")) {
                bone->name = text(member);
            } else if (named(member, "parent")) {
                bone->parentName = text(member);
            } else if (named(member, "display_data")) {
                for (int d = 0; d < count(member); ++d) {
                    if (DisplayData* display = readDisplay(child(member, d))) {
                        bone->addDisplayData(display);
                        display->release();
                    }
                }
            }
        }
        // Runs after the loop for every bone; from version 1.1 on it does nothing.
        readOldColor(node, bone, dataVersion);
        return bone;
    }

    // Member 0 is the name, member 1 the kind, member 2 the image placement; without the
    // kind at its place there is no display.
    DisplayData* readDisplay(const KsbNode* node) {
        const KsbNode* kind = child(node, 1);
        // The name is checked as well as the position, so a display whose second member is
        // something else yields null and not a misread kind.
        if (kind == nullptr || !named(kind, "displayType")) {
            return nullptr;
        }
        const int displayType = ksbInt(text(kind));
        const KsbNode* displayName = child(node, 0);
        DisplayData* display = nullptr;
        switch (static_cast<DisplayType>(displayType)) {
            case DisplayType::SPRITE: {
                auto* sprite = new SpriteDisplayData();
                if (displayName != nullptr) {
                    sprite->displayName = text(displayName);
                }
                const KsbNode* skins = child(node, 2);
                // Only the first placement is used, and a missing or empty list leaves the skin
                // data at its defaults.
                if (const KsbNode* skin = skins != nullptr ? child(skins, 0) : nullptr) {
                    readSkin(skin, &sprite->skinData);
                }
                display = sprite;
                break;
            }
            case DisplayType::ARMATURE:
                display = new ArmatureDisplayData();
                if (displayName != nullptr) {
                    display->displayName = text(displayName);
                }
                break;
            case DisplayType::PARTICLE:
                display = new ParticleDisplayData();
                // The particle file is searched for by name among all members, and the display's
                // own name in member 0 is not used. The result is the export's folder plus the
                // file, so a folder "fx/" and "fire.plist" give "fx/fire.plist". An empty value
                // leaves the display name unset.
                for (int i = 0; i < count(node); ++i) {
                    const KsbNode* member = child(node, i);
                    if (named(member, "plist") && text(member)[0] != '\0') {
                        display->displayName = _context.basePath + text(member);
                    }
                }
                break;
            default:
                // A number outside the three kinds still gives a display, a sprite without a name
                // or placement, so it keeps its place in the bone's list.
                display = new SpriteDisplayData();
                break;
        }
        // The number from the file is stored unchanged, so after the default case the display is a
        // sprite object whose type is not the sprite's.
        display->displayType = displayType;
        return display;
    }

    void readSkin(const KsbNode* skin, BaseData* data) {
        for (int i = 0; i < count(skin); ++i) {
            const KsbNode* member = child(skin, i);
            // Converted before the key is known; for a member that matches no key the number is
            // simply dropped.
            const float value = ksbFloat(text(member));
            if (named(member, "x")) {
                data->x = value;
            } else if (named(member, "y")) {
                data->y = value;
            } else if (named(member, "cX")) {
                data->scaleX = value;
            } else if (named(member, "cY")) {
                data->scaleY = value;
            } else if (named(member, "kX")) {
                data->skewX = value;
            } else if (named(member, "kY")) {
                data->skewY = value;
            }
        }
        // Scaling waits until all members are read, so it happens once whatever their order or
        // repetition: an x of 20 with a content scale of 0.5 ends as 10.
        data->x *= _context.contentScale;
        data->y *= _context.contentScale;
    }

    MovementData* readMovement(const KsbNode* node) {
        auto* movement = new MovementData();
        for (int i = 0; i < count(node); ++i) {
            const KsbNode* member = child(node, i);
            const char* value = text(member);
            // A member that is there but empty gets the fallback written beside its key below,
            // while a member that is absent leaves the default of MovementData.
            const bool present = value[0] != '\0';
            if (named(member, "name")) {
                movement->name = value;
            } else if (named(member, "lp")) {
                // Only the exact text "1" means looping; "0" and "true" both give false, and an
                // empty value gives true.
                movement->loop = present ? std::strcmp(value, "1") == 0 : true;
            } else if (named(member, "drTW")) {
                movement->durationTween = present ? ksbInt(value) : 0;
            } else if (named(member, "to")) {
                movement->durationTo = present ? ksbInt(value) : 0;
            } else if (named(member, "dr")) {
                movement->duration = present ? ksbInt(value) : 0;
            } else if (named(member, "sc")) {
                // An empty scale falls back to 1 and not to 0 like the integer fields.
                movement->scale = present ? ksbFloat(value) : 1.0f;
            } else if (named(member, "twE")) {
                movement->tweenEasing = present ? ksbInt(value) : 0;
            } else if (named(member, "mov_bone_data")) {
                for (int b = 0; b < count(member); ++b) {
                    MovementBoneData* timeline = readMovementBone(child(member, b));
                    movement->addMovementBoneData(timeline);
                    timeline->release();
                }
            }
        }
        return movement;
    }

    // Builds a timeline in two stages: every frame goes through addKeyFrame in file order, which
    // places it by length in old versions, and closeTimeline then needs the complete list to
    // correct skews and add the closing frame.
    MovementBoneData* readMovementBone(const KsbNode* node) {
        auto* timeline = new MovementBoneData();
        timeline->init();
        const float dataVersion = _context.currentDataVersion;
        for (int i = 0; i < count(node); ++i) {
            const KsbNode* member = child(node, i);
            if (named(member, "name")) {
                timeline->name = text(member);
            } else if (named(member, "dl")) {
                timeline->delay = ksbFloat(text(member));
            } else if (named(member, "frame_data")) {
                for (int f = 0; f < count(member); ++f) {
                    FrameData* frame = readFrame(child(member, f));
                    // The frame must be fully read by now, because below 0.3 addKeyFrame adds its
                    // duration to the timeline's total.
                    DataReaderHelper::addKeyFrame(timeline, frame, dataVersion);
                    frame->release();
                }
            }
        }
        DataReaderHelper::closeTimeline(timeline, dataVersion);
        return timeline;
    }

    // Shares the transform keys with bones through readNodeMember and reads the rest here. The
    // data version decides whether a frame is timed by its length or by its frame ID.
    FrameData* readFrame(const KsbNode* node) {
        auto* frame = new FrameData();
        const float dataVersion = _context.currentDataVersion;
        for (int i = 0; i < count(node); ++i) {
            const KsbNode* member = child(node, i);
            if (readNodeMember(member, frame, dataVersion)) {
                continue;
            }
            const char* value = text(member);
            const bool present = value[0] != '\0';
            if (named(member, "twE")) {
                frame->tweenEasing = present ? ksbInt(value) : 0;
            } else if (named(member, "dI")) {
                frame->displayIndex = ksbInt(value);
            } else if (named(member, "bd_src")) {
                // The blend factors are taken as the numeric GL constants in the file, with no
                // check that the number is a known factor.
                frame->blendFunc.src = static_cast<GLenum>(ksbInt(value));
            } else if (named(member, "bd_dst")) {
                frame->blendFunc.dst = static_cast<GLenum>(ksbInt(value));
            } else if (named(member, "tweenFrame")) {
                // Follows the same rule as the movement's loop flag: "1" or an empty value is
                // true, other text is false.
                frame->isTween = present ? std::strcmp(value, "1") == 0 : true;
            } else if (named(member, "evt")) {
                frame->strEvent = value;
            } else if (named(member, "dr")) {
                // Lengths count only below 0.3, where an empty one means 1 frame. From 0.3 on the
                // "fi" member places the frame, and a length in the file is ignored.
                if (dataVersion < 0.3f) {
                    frame->duration = present ? ksbInt(value) : 1;
                }
            } else if (named(member, "fi")) {
                // Below 0.3 the ID is left alone here, since addKeyFrame computes it from the
                // lengths.
                if (dataVersion >= 0.3f) {
                    frame->frameID = ksbInt(value);
                }
            } else if (named(member, "twEP")) {
                const int paramCount = count(member);
                // Sized from the member count first, so the list length and easingParamNumber
                // agree; an empty member gives an empty list and 0.
                frame->easingParams.assign(static_cast<std::size_t>(paramCount), 0.0f);
                for (int p = 0; p < paramCount; ++p) {
                    frame->easingParams[static_cast<std::size_t>(p)] = ksbFloat(text(child(member, p)));
                }
                frame->easingParamNumber = paramCount;
            }
        }
        readOldColor(node, frame, dataVersion);
        return frame;
    }

    ContourData* readContour(const KsbNode* node) {
        auto* contour = new ContourData();
        contour->init();
        for (int i = 0; i < count(node); ++i) {
            const KsbNode* member = child(node, i);
            if (!named(member, "vertex")) {
                continue;
            }
            // Stored in the reverse of the file's order.
            for (int v = count(member) - 1; v >= 0; --v) {
                // Vertices A, B, C in the file are stored as C, B, A. Each vertex is read by
                // position, x then y, and a missing coordinate becomes 0.
                const KsbNode* vertex = child(member, v);
                const KsbNode* x = child(vertex, 0);
                const KsbNode* y = child(vertex, 1);
                contour->addVertex(kumo::Vec2(x != nullptr ? ksbFloat(text(x)) : 0.0f,
                                              y != nullptr ? ksbFloat(text(y)) : 0.0f));
            }
            // Only the first member named "vertex" supplies points; later ones are not read.
            break;
        }
        return contour;
    }

    const KsbLoader& _loader;
    ArmatureReadContext& _context;
};

}  // namespace

// Checks the tree, then walks the root's members twice: first to register armatures, animations
// and textures in file order, then to load the sprite sheets. False is returned only before
// anything is registered.
bool DataReaderHelper::addDataFromBinaryCache(const char* fileContent, std::size_t size, ArmatureReadContext* context) {
    KsbLoader loader;
    if (!loader.readBinaryBuffer(reinterpret_cast<const unsigned char*>(fileContent), size)) {
        return false;
    }
    const KsbNode* root = loader.getRootNode();
    BinaryArmatureReader reader(loader, *context);
    if (root == nullptr || !reader.isObject(root)) {
        return false;
    }

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // Reset for each document, so a file without a content scale uses 1. A scale in the file
    // affects only members that come after it, because positions are multiplied as they are read.
    context->contentScale = 1.0f;
    const int memberCount = reader.count(root);
    for (int i = 0; i < memberCount; ++i) {
        const KsbNode* member = reader.child(root, i);
        if (reader.named(member, "content_scale")) {
            context->contentScale = ksbFloat(reader.text(member));
        } else if (reader.named(member, "armature_data")) {
            for (int a = 0; a < reader.count(member); ++a) {
                ArmatureData* armature = reader.readArmature(reader.child(member, a));
                // The object is registered under its own name together with the export's file
                // name, and only once it is completely read. The release then gives up the
                // reference from new.
                manager->addArmatureData(armature->name, armature, context->fileName);
                armature->release();
            }
        } else if (reader.named(member, "animation_data")) {
            for (int a = 0; a < reader.count(member); ++a) {
                AnimationData* animation = reader.readAnimation(reader.child(member, a));
                manager->addAnimationData(animation->name, animation, context->fileName);
                animation->release();
            }
        } else if (reader.named(member, "texture_data")) {
            for (int t = 0; t < reader.count(member); ++t) {
                TextureData* texture = reader.readTexture(reader.child(member, t));
                manager->addTextureData(texture->name, texture, context->fileName);
                texture->release();
            }
        }
    }

    // Sheets load only when the manager asks for it, and in a separate pass, so all definitions
    // are registered first even if the image list stands earlier in the file.
    if (manager->isAutoLoadSpriteFile() && memberCount > 0) {
        for (int i = 0; i < memberCount; ++i) {
            const KsbNode* member = reader.child(root, i);
            if (!reader.named(member, "config_file_path")) {
                continue;
            }
            for (int p = 0; p < reader.count(member); ++p) {
                const char* imageName = reader.text(reader.child(member, p));
                // An empty name ends this list: with "a.png", an empty entry and "b.png", only the
                // sheet of "a.png" is loaded.
                if (imageName[0] == '\0') {
                    break;
                }
                loadSpriteSheet(imageName, *context);
            }
        }
    }
    // Reached for every valid object root, even one with no known members, so such a file counts
    // as loaded.
    return true;
}

}  // namespace studio
