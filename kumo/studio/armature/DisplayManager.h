#pragma once

#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/foundation/Vector.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/studio/armature/BoneData.h"
#include "kumo/studio/armature/DecorativeDisplay.h"

#include <string>

namespace studio {

class Bone;

/// A bone's display choices and the node it currently shows. Main thread only.
class DisplayManager : public kumo::Ref {
public:
    static DisplayManager* create(Bone* bone);

    ~DisplayManager() override;

    /// Keeps the bone and builds the choices from its bone data; true.
    bool init(Bone* bone);

    /// One choice per display definition, each with its node built once.
    virtual void initDisplayList(BoneData* boneData);
    /// Shows the choice (null shows nothing): colliders follow, a nested armature becomes
    /// the bone's child armature, a particle system restarts.
    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    /// The choice at the index, or null outside the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;
    /// Applied to the shown node; ignored while nothing is shown.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    /// Whether the world point lies on the shown image.
    virtual bool containPoint(const kumo::Vec2& point);
    virtual bool containPoint(float x, float y);
    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

    /// Shows choice `index`; a negative index, or one past the list, hides the bone.
    /// `force` is remembered: while set, key frames leave the display alone.
    void changeDisplayWithIndex(int index, bool force);
    /// Shows the first choice of that display name; an unknown name is logged and changes
    /// nothing.
    void changeDisplayWithName(const std::string& name, bool force);

    kumo::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    /// The `DisplayType` of the shown node; NONE without one.
    int getDisplayRenderNodeType() const { return _displayRenderNodeType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }
    const kumo::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }
    /// The shown node's bounding box, or the zero rectangle.
    kumo::Rect getBoundingBox() const;

private:
    DisplayManager() = default;

    kumo::Vector<DecorativeDisplay*> _decoDisplayList;
    kumo::Node* _displayRenderNode = nullptr;
    int _displayRenderNodeType = static_cast<int>(DisplayType::NONE);
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;
};

/// Whether the world point, carried into the sprite's space (`outPoint`), lies on its
/// content rectangle, edges included.
bool spriteContainsPoint(kumo::Node* sprite, const kumo::Vec2& point, kumo::Vec2& outPoint);
bool spriteContainsPoint(kumo::Node* sprite, const kumo::Vec2& point);

}  // namespace studio
