#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/V2F_C4B_T2F.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/platform/GLES.h"
#include "kumo/scene/nodes/Node.h"

namespace kumo {

class Sprite;

/// Shows part of a sprite by a percentage: a pie uncovered clockwise from twelve o'clock
/// around the midpoint (RADIAL), or a rectangle growing from the midpoint along the axes
/// the change rate names (BAR). It draws its own vertex list over the sprite's quad, with
/// the sprite's texture, colour and blend function; the sprite itself is not drawn.
///
/// A new timer has no vertex list and draws nothing until its percentage first changes.
/// From then on the list follows the current settings: the percentage, the type, the
/// sprite, the midpoint and the change rate each rebuild it when they change.
class ProgressTimer : public Node {
public:
    enum class Type {
        RADIAL = 0,
        BAR = 1,
    };

    /// A new autoreleased timer over the sprite (retained), or null for a null sprite.
    static ProgressTimer* create(Sprite* sp);

    ~ProgressTimer() override;

    /// Radial, midpoint (0.5, 0.5), change rate (1, 1), anchor (0.5, 0.5), percentage 0.
    /// False for a null sprite.
    bool initWithSprite(Sprite* sp);

    Type getType() const { return _type; }
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    /// Clamped to [0, 100]; not a number counts as 100.
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    /// A null sprite is refused. The content size becomes the sprite's.
    void setSprite(Sprite* sprite);
    /// Where the pie turns or the bar grows from, in the sprite's unit square (0, 0)
    /// bottom-left to (1, 1) top-right; clamped to it.
    const Vec2& getMidpoint() const { return _midpoint; }
    void setMidpoint(const Vec2& point);
    /// How much of each axis a bar's growth covers: 1 grows with the percentage, 0 is
    /// always full.
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    void setBarChangeRate(const Vec2& rate);
    bool isReverseDirection() const { return _reverseDirection; }

    /// The vertex list built for the current settings; null until there is one.
    const V2F_C4B_T2F* getVertexData() const { return _vertexData; }
    int getVertexDataCount() const { return _vertexDataCount; }

    /// Forwarded to the sprite; every vertex takes the sprite's colour.
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(GLubyte opacity) override;
    GLubyte getOpacity() const override;
    void updateColor() override;

    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

protected:
    ProgressTimer();

    void onDraw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);

    void updateProgress();
    void updateRadial();
    void updateBar();

    /// The texture coordinates and the position of a point of the unit square.
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(Vec2 alpha) const;
    /// The corners of the unit square clockwise from the top-right (from the top-left,
    /// counter-clockwise, when reversed); (0, 0) past the fourth.
    Vec2 boundaryTexCoord(char index) const;

private:
    /// Throws the vertex list away and builds it again for the current settings.
    void rebuild();
    void freeVertexData();
    /// A vertex list of `count` zeroed vertices in place of the old one; false when it
    /// cannot be had.
    bool allocateVertexData(int count);
    void setVertex(int index, Vec2 alpha);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    V2F_C4B_T2F* _vertexData = nullptr;
    CustomCommand _customCommand;
    bool _reverseDirection = false;
};

}  // namespace kumo
