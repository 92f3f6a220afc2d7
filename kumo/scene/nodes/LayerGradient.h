#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/scene/nodes/LayerColor.h"

#include <string>

namespace kumo {

/// A colour layer whose fill runs from a start colour (the node's colour) to an end colour
/// along a direction. Each end has its own opacity, scaled by the node's displayed opacity.
class LayerGradient : public LayerColor {
public:
    /// Opaque black to opaque black, downwards; null when init fails.
    static LayerGradient* create();
    /// From start to end, top to bottom.
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    /// From start to end along `direction`.
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& direction);

    ~LayerGradient() override;

    /// "<LayerGradient | Tag = %d>".
    std::string getDescription() const override;
    bool init() override;
    using LayerColor::initWithColor;
    /// Downwards: the start colour along the top edge, the end colour along the bottom.
    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& direction);

    /// The start colour is the node's colour.
    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return getColor(); }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(GLubyte opacity);
    GLubyte getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(GLubyte opacity);
    GLubyte getEndOpacity() const { return _endOpacity; }
    /// The direction from the start colour to the end colour; (0, 0) draws the plain start
    /// colour.
    void setVector(const Vec2& direction);
    const Vec2& getVector() const { return _alongVector; }
    /// When set, a diagonal gradient is stretched so that both colours reach the corners.
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient();

    /// Interpolates the corner colours along the direction.
    void updateColor() override;

    Color3B _endColor = Color3B::BLACK;
    GLubyte _startOpacity = 255;
    GLubyte _endOpacity = 255;
    Vec2 _alongVector{0.0f, -1.0f};
    bool _compressedInterpolation = true;
};

}  // namespace kumo
