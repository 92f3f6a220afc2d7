/*
 * Shows part of a sprite, as a sector swept around a midpoint or as a bar. Shapes are worked out
 * in a unit square, with (0, 0) at the sprite's bottom left and (1, 1) at its top right, and
 * setVertex maps them to the sprite's positions and texture coordinates. A change of percentage
 * goes through updateProgress to updateRadial or updateBar, which fill _vertexData; draw queues a
 * command and onDraw draws that list. Both updates reuse an existing list, so setters that change
 * the shape go through rebuild, which frees it first.
 */
#include "kumo/scene/draw/ProgressTimer.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/sprites/Sprite.h"

#include <cfloat>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kumo {

namespace {

// The corners of the unit square, two bits each: (x, y) of corner i at bits 2i + 1 and 2i.
constexpr unsigned kCornerBits = 0x4B;
constexpr float kTwoPi = 6.2831855f;

Vec2 lerp(const Vec2& from, const Vec2& to, float t) {
    return Vec2(to.x * t + from.x * (1.0f - t), to.y * t + from.y * (1.0f - t));
}

float clampUnit(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

}  // namespace

ProgressTimer::ProgressTimer() = default;

ProgressTimer::~ProgressTimer() {
    freeVertexData();
    // Gives back the reference taken in setSprite.
    if (_sprite != nullptr) {
        _sprite->release();
        _sprite = nullptr;
    }
}

ProgressTimer* ProgressTimer::create(Sprite* sp) {
    auto* timer = new (std::nothrow) ProgressTimer();
    if (timer != nullptr && timer->initWithSprite(sp)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

bool ProgressTimer::initWithSprite(Sprite* sp) {
    // The timer reads its size, colour and texture from the sprite: without one it has
    // nothing to show.
    if (sp == nullptr) {
        return false;
    }
    if (_percentage != 0.0f) {
        _percentage = 0.0f;
        updateProgress();
    }
    // With the list gone, the rebuild inside setSprite does nothing: a new timer draws nothing
    // until its percentage changes. Setting 0 at this point is no change either.
    freeVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    _midpoint = Vec2(0.5f, 0.5f);
    _barChangeRate = Vec2(1.0f, 1.0f);
    setSprite(sp);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

// Settings

void ProgressTimer::setPercentage(float percentage) {
    // Compared unclamped: a repeated out-of-range value rebuilds again. Not a number
    // never compares equal and lands on 100.
    if (_percentage == percentage) {
        return;
    }
    _percentage = percentage < 0.0f ? 0.0f : (percentage < 100.0f ? percentage : 100.0f);
    updateProgress();
}

void ProgressTimer::setType(Type type) {
    if (type == _type) {
        return;
    }
    _type = type;
    rebuild();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == nullptr || sprite == _sprite) {
        return;
    }
    // Retained before the old sprite is released, as that release might drop the last other
    // reference to the new one.
    sprite->retain();
    if (_sprite != nullptr) {
        _sprite->release();
    }
    _sprite = sprite;
    // The size is copied here once; a later change of the sprite's own size does not reach the
    // timer.
    setContentSize(_sprite->getContentSize());
    rebuild();
}

void ProgressTimer::setMidpoint(const Vec2& point) {
    // Kept inside the unit square because the edge search in updateRadial starts its ray there.
    _midpoint = Vec2(clampUnit(point.x), clampUnit(point.y));
    rebuild();
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    _barChangeRate = rate;
    rebuild();
}

void ProgressTimer::rebuild() {
    // A timer that shows nothing yet waits for its first change of percentage; one that
    // shows something is redrawn at once. A radial list of unchanged length would otherwise
    // keep its old midpoint and top.
    if (_vertexData == nullptr) {
        return;
    }
    freeVertexData();
    updateProgress();
}

// Colour

void ProgressTimer::setColor(const Color3B& color) {
    if (_sprite == nullptr) {
        Node::setColor(color);
        return;
    }
    // The sprite holds the colour, so tinting the timer tints the sprite itself, and getColor
    // reads it back from there.
    _sprite->setColor(color);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const { return _sprite != nullptr ? _sprite->getColor() : Node::getColor(); }

void ProgressTimer::setOpacity(GLubyte opacity) {
    if (_sprite == nullptr) {
        Node::setOpacity(opacity);
        return;
    }
    _sprite->setOpacity(opacity);
    updateColor();
}

GLubyte ProgressTimer::getOpacity() const { return _sprite != nullptr ? _sprite->getOpacity() : Node::getOpacity(); }

void ProgressTimer::updateColor() {
    if (_sprite == nullptr || _vertexData == nullptr) {
        return;
    }
    // One corner's colour serves the whole list, so a sprite with differently coloured corners is
    // shown in its top left colour.
    const Color4B color = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i) {
        _vertexData[i].colors = color;
    }
}

// Geometry

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const {
    if (_sprite == nullptr) {
        return Tex2F(0.0f, 0.0f);
    }
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A region stored turned in the texture runs along the other axis there.
    if (_sprite->isTextureRectRotated()) {
        // For a turned region the point (1, 0) is looked up as (0, 1), at the low u and the high
        // v. Only the texture coordinates swap; vertexFromAlphaPoint keeps the axes.
        alpha = Vec2(alpha.y, alpha.x);
    }
    return Tex2F(alpha.x * max.x + (1.0f - alpha.x) * min.x, alpha.y * max.y + (1.0f - alpha.y) * min.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(Vec2 alpha) const {
    if (_sprite == nullptr) {
        return Vec2::ZERO;
    }
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(alpha.x * max.x + (1.0f - alpha.x) * min.x, alpha.y * max.y + (1.0f - alpha.y) * min.y);
}

// Corners 0 to 3 run clockwise from the top right: (1, 1), (1, 0), (0, 0), (0, 1). In reverse the
// bit pairs are read from the other end, which gives the same corners counterclockwise from the
// top left. updateRadial relies on this order to fill its fan in the direction of the sweep.
Vec2 ProgressTimer::boundaryTexCoord(char index) const {
    if (index < 0 || index > 3) {
        return Vec2::ZERO;
    }
    const unsigned i = static_cast<unsigned>(index);
    const unsigned xBit = _reverseDirection ? 7 - 2 * i : 2 * i + 1;
    const unsigned yBit = _reverseDirection ? 6 - 2 * i : 2 * i;
    return Vec2(static_cast<float>((kCornerBits >> xBit) & 1u), static_cast<float>((kCornerBits >> yBit) & 1u));
}

void ProgressTimer::freeVertexData() {
    std::free(_vertexData);
    _vertexData = nullptr;
    // Reset together with the pointer, since updateRadial and the draw calls take the length from
    // here.
    _vertexDataCount = 0;
}

bool ProgressTimer::allocateVertexData(int count) {
    freeVertexData();
    // Zeroed memory means fully transparent vertices, so each new list needs updateColor before it
    // can be seen. On failure the list stays null and draw skips the timer.
    _vertexData = static_cast<V2F_C4B_T2F*>(std::calloc(static_cast<std::size_t>(count), sizeof(V2F_C4B_T2F)));
    if (_vertexData == nullptr) {
        return false;
    }
    _vertexDataCount = count;
    return true;
}

// Writes no colour and checks no bounds: the index must lie below _vertexDataCount.
void ProgressTimer::setVertex(int index, Vec2 alpha) {
    _vertexData[index].texCoords = textureCoordFromAlphaPoint(alpha);
    _vertexData[index].vertices = vertexFromAlphaPoint(alpha);
}

void ProgressTimer::updateProgress() {
    switch (_type) {
        case Type::RADIAL:
            updateRadial();
            break;
        case Type::BAR:
            updateBar();
            break;
    }
}

void ProgressTimer::updateRadial() {
    if (_sprite == nullptr) {
        return;
    }
    const float alpha = _percentage / 100.0f;
    // The sweep starts at the top. Forward, 25 percent gives three quarters of a turn, which is
    // the same direction as a quarter turn the other way; in reverse the fraction is used as it
    // is.
    const float angle = kTwoPi * (_reverseDirection ? alpha : 1.0f - alpha);

    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hitpoint;
    // The two ends are set by hand because both point straight up and the ray could not tell them
    // apart. At 0 the fan is the midpoint and topMid twice, which has no area; at 100 it passes
    // all four corners and returns to topMid.
    if (alpha == 0.0f) {
        hitpoint = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hitpoint = topMid;
        index = 4;
    } else {
        // The nearest edge the ray from the midpoint through percentagePt crosses. The top
        // edge is split at topMid into edge 0 (its right half) and edge 4 (its left half).
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i) {
            // Edge i joins corner i to the corner before it: edge 1 is the right side when running
            // forward, and edges 0 and 4 both lie between corners 0 and 3.
            const int previous = (i + 3) % 4;
            Vec2 edgeStart = boundaryTexCoord(static_cast<char>(i % 4));
            Vec2 edgeEnd = boundaryTexCoord(static_cast<char>(previous));
            if (i == 0) {
                edgeEnd = lerp(edgeEnd, edgeStart, _midpoint.x);
            } else if (i == 4) {
                edgeStart = lerp(edgeEnd, edgeStart, _midpoint.x);
            }
            float s = 0.0f;
            float t = 0.0f;
            if (Vec2::isLineIntersect(edgeStart, edgeEnd, _midpoint, percentagePt, &s, &t)) {
                // Both halves of the top lie on one line, so only s tells which of them is hit.
                // The other sides need no such test: from inside the square, the nearest line
                // ahead is the side through which the ray leaves.
                const bool onTopHalf = (i != 0 && i != 4) || (s >= 0.0f && s <= 1.0f);
                // A negative t lies behind the midpoint. The strict comparison leaves a tie, as at
                // a corner, with the edge found first.
                if (onTopHalf && t >= 0.0f && t < minT) {
                    minT = t;
                    index = i;
                }
            }
        }
        // t is measured in steps from the midpoint to percentagePt, so scaling that step by the
        // smallest t lands on the border.
        hitpoint = Vec2(_midpoint.x + (percentagePt.x - _midpoint.x) * minT,
                        _midpoint.y + (percentagePt.y - _midpoint.y) * minT);
    }

    // The fan holds the midpoint, topMid, the corners already passed and the hit point. With a
    // centred midpoint, 25 percent running forward hits the right side at (1, 0.5): index is 1 and
    // the four vertices are (0.5, 0.5), (0.5, 1), (1, 1) and (1, 0.5).
    const int count = index + 3;
    bool sameCount = _vertexData != nullptr && _vertexDataCount == count;
    if (!sameCount) {
        if (!allocateVertexData(count)) {
            return;
        }
    }
    updateColor();
    // While the sweep stays on one edge only the last vertex moves. The others depend on the
    // midpoint, the sprite and the direction, so a change of those needs a freed list to show.
    if (!sameCount) {
        setVertex(0, _midpoint);
        setVertex(1, topMid);
        for (int i = 0; i < index; ++i) {
            setVertex(i + 2, boundaryTexCoord(static_cast<char>(i)));
        }
    }
    setVertex(count - 1, hitpoint);
}

void ProgressTimer::updateBar() {
    if (_sprite == nullptr) {
        return;
    }
    const float alpha = _percentage / 100.0f;
    // Half the size of the bar on each axis. A rate of 1 makes the axis follow the percentage and
    // a rate of 0 keeps it full: rate (1, 0) at 50 percent gives (0.25, 0.5).
    const Vec2 alphaOffset(((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x) * 0.5f,
                           ((1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) * 0.5f);
    Vec2 min(_midpoint.x - alphaOffset.x, _midpoint.y - alphaOffset.y);
    Vec2 max(_midpoint.x + alphaOffset.x, _midpoint.y + alphaOffset.y);

    // Shift the span back inside the square, axis by axis.
    if (min.x < 0.0f) {
        // Shifting keeps the bar's length: a midpoint at x = 0 with a half size of 0.25 gives
        // -0.25..0.25, which becomes 0..0.5. So the midpoint decides from which side the bar
        // grows.
        max.x -= min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y -= min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    if (!_reverseDirection) {
        // An existing list is reused without looking at its length, so it must be freed before the
        // type or the direction calls for another number of vertices.
        if (_vertexData == nullptr && !allocateVertexData(4)) {
            return;
        }
        setVertex(0, Vec2(min.x, max.y));
        setVertex(1, Vec2(min.x, min.y));
        setVertex(2, Vec2(max.x, max.y));
        setVertex(3, Vec2(max.x, min.y));
    } else {
        if (_vertexData == nullptr) {
            if (!allocateVertexData(8)) {
                return;
            }
            // The reversed bar shows what lies outside the span, as a left piece in vertices 0 to
            // 3 and a right piece in 4 to 7. These outer corners never move, so they are written
            // only for a new list; a span of 0.25..0.75 leaves the pieces 0..0.25 and 0.75..1.
            setVertex(0, Vec2(0.0f, 1.0f));
            setVertex(1, Vec2(0.0f, 0.0f));
            setVertex(6, Vec2(1.0f, 1.0f));
            setVertex(7, Vec2(1.0f, 0.0f));
        }
        setVertex(2, Vec2(min.x, max.y));
        setVertex(3, Vec2(min.x, min.y));
        setVertex(4, Vec2(max.x, max.y));
        setVertex(5, Vec2(max.x, min.y));
    }
    updateColor();
}

// Drawing

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    if (_vertexData == nullptr || _sprite == nullptr) {
        return;
    }
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, renderer, transform, flags] { onDraw(renderer, transform, flags); };
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(Renderer* renderer, const Mat4& transform, std::uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    // Checked again because the list can be freed between the queueing of the command and its run.
    if (program == nullptr || _vertexData == nullptr || _sprite == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);

    // Blending and texture come from the sprite at draw time, so changing them there needs no
    // rebuild.
    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    Texture2D* texture = _sprite->getTexture();
    GL::bindTexture2D(texture != nullptr ? texture->getName() : 0);

    // The vertices come from client memory, not from whatever buffer is bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    const auto* base = reinterpret_cast<const unsigned char*>(_vertexData);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, vertices));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, texCoords));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(V2F_C4B_T2F, colors));

    ssize_t batches = 0;
    switch (_type) {
        case Type::BAR:
            if (!_reverseDirection) {
                glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
                batches = 1;
            } else {
                // Two strips of four vertices each; a single strip would fill the gap between the
                // pieces.
                glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
                glDrawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
                batches = 2;
            }
            break;
        case Type::RADIAL:
            // The midpoint is vertex 0, so every triangle of the fan starts from it.
            glDrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
            batches = 1;
            break;
    }
    renderer->addDrawnBatches(batches);
    renderer->addDrawnVertices(_vertexDataCount);
}

}  // namespace kumo
