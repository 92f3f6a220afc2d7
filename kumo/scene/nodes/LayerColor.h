#pragma once

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Color4F.h"
#include "kumo/foundation/Vec3.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/platform/GLES.h"
#include "kumo/scene/sprites/BlendProtocol.h"
#include "kumo/scene/nodes/Layer.h"

#include <array>
#include <string>

namespace kumo {

/// A layer that fills its content rectangle with one colour at its displayed opacity.
/// Its four corners are moved by the model-view matrix on the processor, so it draws with
/// the projection-only colour program straight from its own arrays.
class LayerColor : public Layer, public BlendProtocol {
public:
    /// Transparent black over the window; null when init fails.
    static LayerColor* create();
    /// The colour over the window.
    static LayerColor* create(const Color4B& color);
    /// The colour over width x height points.
    static LayerColor* create(const Color4B& color, GLfloat width, GLfloat height);

    ~LayerColor() override;

    /// "<LayerColor | Tag = %d>".
    std::string getDescription() const override;
    /// initWithColor(transparent black).
    bool init() override;
    /// Over the window size.
    virtual bool initWithColor(const Color4B& color);
    /// Colour and opacity from `color`, blended by source alpha; always true.
    virtual bool initWithColor(const Color4B& color, GLfloat width, GLfloat height);

    /// Moves the right and top corners with the size.
    void setContentSize(const Size& contentSize) override;
    /// Queues the fill and moves the corners into the model-view space.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    /// Corner colours, in the order bottom-left, bottom-right, top-left, top-right.
    const std::array<Color4F, 4>& getSquareColors() const { return _squareColors; }

protected:
    LayerColor();

    /// Every corner gets the displayed colour and opacity.
    void updateColor() override;
    /// Run by the renderer: draws the four corners as a triangle strip.
    void onDraw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // Corners in node space: (0, 0), (width, 0), (0, height), (width, height).
    std::array<Vec2, 4> _squareVertices{};
    std::array<Color4F, 4> _squareColors{};
    CustomCommand _customCommand;
    // The corners already in model-view space, read by the draw.
    std::array<Vec3, 4> _noMVPVertices{};
};

}  // namespace kumo
