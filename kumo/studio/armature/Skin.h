#pragma once

#include "kumo/foundation/Mat4.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/studio/armature/BaseData.h"

#include <string>

namespace studio {

class Armature;
class Bone;

/// The sprite that shows a bone's image. Its node transform is the bone's armature-space
/// transform followed by the image's own placement inside the bone, so its quad is in
/// armature space and it draws with the armature's model-view matrix.
class Skin : public kumo::Sprite {
public:
    /// An empty skin.
    static Skin* create();
    /// A skin of the sprite frame of that name; null when the cache has no such frame.
    static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);
    /// A skin of an image file; null when it cannot be loaded.
    static Skin* create(const std::string& filename);

    ~Skin() override = default;

    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& filename) override;

    /// Places the image inside the bone: scale, skews (as rotations), position.
    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return _skinData; }
    /// Keeps the bone, and its armature when it has one.
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }

    /// The node transform becomes the bone's armature-space transform times the skin's.
    void updateArmatureTransform();
    /// The node transform built from the skin data.
    const kumo::Mat4& getSkinTransform() const { return _skinTransform; }

    /// The quad's corners through the node transform (armature space); all at the origin
    /// while hidden.
    void updateTransform() override;
    /// Queues the quad with the model-view matrix the armature's visit loaded.
    void draw(kumo::Renderer* renderer, const kumo::Mat4& transform, std::uint32_t flags) override;
    /// The armature's node-to-world transform times the skin's.
    kumo::Mat4 getNodeToWorldTransform() const override;

protected:
    Skin() = default;

    BaseData _skinData;
    Bone* _bone = nullptr;
    Armature* _armature = nullptr;
    kumo::Mat4 _skinTransform;
    // The model-view matrix of the last draw: the quad command reads it when the frame renders.
    kumo::Mat4 _drawnModelView;
    std::string _displayName;
};

}  // namespace studio
