/*
 * Turns the plain fill of the base class into a linear gradient by giving the four corners
 * different colours; GL blends between them. The start colour is the node's own and so follows the
 * colour cascade, while the end colour, both end opacities and the direction are separate fields.
 * Their setters recompute the corners through updateColor, and drawing stays with the base class.
 */
#include "kumo/scene/nodes/LayerGradient.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace kumo {

LayerGradient::LayerGradient() = default;

LayerGradient::~LayerGradient() = default;

LayerGradient* LayerGradient::create() {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& direction) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer != nullptr && layer->initWithColor(start, end, direction)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

// The gradient fields are set first because the base init calls the virtual updateColor, which
// reads them. The start alpha goes to _startOpacity while the node gets 255, so it is not applied
// twice.
bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& direction) {
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = direction;
    _compressedInterpolation = true;
    // The node's own colour is the start colour, at full node opacity.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<LayerGradient | Tag = %d>", _tag);
    return text;
}

// setColor reaches updateColor through the colour cascade, so no separate call is needed.
void LayerGradient::setStartColor(const Color3B& color) { setColor(color); }

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(GLubyte opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(GLubyte opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& direction) {
    _alongVector = direction;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed) {
    _compressedInterpolation = compressed;
    updateColor();
}

// Projects each corner onto the direction and maps the result to a share of the start colour. For
// (0, -1) with compression u becomes (0, -1.414): the bottom corners get (1.414 - 1.414) / 2.828 =
// 0, the end colour, and the top ones 1, the start colour. Without compression the shares are
// about 0.146 and 0.854.
void LayerGradient::updateColor() {
    // Leaves a plain fill, which stands when the direction has no length and cannot be normalised.
    LayerColor::updateColor();

    const float length = _alongVector.length();
    if (length == 0.0f) {
        return;
    }

    constexpr float c = 1.4142135f;  // sqrt(2)
    constexpr float twoC = 2.828427f;
    Vec2 u(_alongVector.x / length, _alongVector.y / length);
    if (_compressedInterpolation) {
        // After this scaling |u.x| + |u.y| equals sqrt(2), so the outermost corners reach the
        // shares 0 and 1.
        const float h2 = std::fabs(u.x) + std::fabs(u.y);
        u = Vec2(u.x * c / h2, u.y * c / h2);
    }

    const float opacity = _displayedOpacity / 255.0f;
    const Color4F start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        opacity * _startOpacity / 255.0f);
    const Color4F end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                      opacity * _endOpacity / 255.0f);

    auto mix = [&start, &end](float numerator) {
        const float f = numerator / twoC;
        return Color4F(end.r + (start.r - end.r) * f, end.g + (start.g - end.g) * f, end.b + (start.b - end.b) * f,
                       end.a + (start.a - end.a) * f);
    };
    _squareColors[0] = mix(c + u.x + u.y);  // bottom left
    _squareColors[1] = mix(c - u.x + u.y);  // bottom right
    _squareColors[2] = mix(c + u.x - u.y);  // top left
    _squareColors[3] = mix(c - u.x - u.y);  // top right
}

}  // namespace kumo
