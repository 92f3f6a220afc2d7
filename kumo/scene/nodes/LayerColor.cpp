/*
 * Draws a rectangle in one colour through a queued renderer command. An init stores the colour and
 * opacity in the node, clears the corners and then sets the size, which fills them in; later
 * colour changes arrive through updateColor. A draw queues onDraw and moves the corners by the
 * model-view matrix, and the renderer runs onDraw afterwards. That call reads the layer's own
 * vertex and colour arrays, so the layer has to stay alive until then.
 */
#include "kumo/scene/nodes/LayerColor.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Vec4.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/platform/GLES.h"

#include <cstdio>
#include <new>

namespace kumo {

// The draw hands these arrays to GL as tightly packed floats.
static_assert(sizeof(Vec3) == 3 * sizeof(GLfloat));
static_assert(sizeof(Color4F) == 4 * sizeof(GLfloat));

LayerColor::LayerColor() = default;

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create() {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer != nullptr && layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, GLfloat width, GLfloat height) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer != nullptr && layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& winSize = Director::getInstance()->getWinSize();
    return initWithColor(color, winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color, GLfloat width, GLfloat height) {
    Layer::init();
    // The corner colours are not multiplied by their alpha, so the blend has to apply it. A blend
    // function set before the init is replaced here.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor = _realColor = Color3B(color.r, color.g, color.b);
    _displayedOpacity = _realOpacity = color.a;
    _squareVertices.fill(Vec2::ZERO);
    // Virtual: a subclass's own updateColor runs here, so the fields it reads must be set before
    // this init is entered.
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<LayerColor | Tag = %d>", _tag);
    return text;
}

// The corners are written before the base call, which returns early for an unchanged size. The
// rectangle is thus filled in even when an init has just zeroed the corners and the size is the
// one already stored.
void LayerColor::setContentSize(const Size& contentSize) {
    _squareVertices[1].x = contentSize.width;
    _squareVertices[2].y = contentSize.height;
    _squareVertices[3].x = contentSize.width;
    _squareVertices[3].y = contentSize.height;
    Layer::setContentSize(contentSize);
}

void LayerColor::updateColor() {
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    _squareColors.fill(color);
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    _customCommand.init(_globalZOrder);
    // The transform is captured by value because the renderer runs this after draw has returned.
    _customCommand.func = [this, renderer, transform, flags] { onDraw(renderer, transform, flags); };
    renderer->addCommand(&_customCommand);

    for (std::size_t i = 0; i < _squareVertices.size(); ++i) {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&corner);
        // Dividing by w matters when the matrix has a perspective part; an affine one leaves w at
        // 1.
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(Renderer* renderer, const Mat4& transform, std::uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;  // no built-in programs: nothing can be drawn
    }
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // The corners come from client memory, not from whatever buffer the renderer left bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors.data());
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    // The strip's two triangles, corners 0-1-2 and 1-2-3, cover the rectangle because the corners
    // go row by row and not around the edge.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

}  // namespace kumo
