/*
 * Collects triangles for filled polygons and their edge strips in a growing array in client memory
 * and draws them with a single GL call. drawPolygon reserves room through ensureCapacity, appends
 * finished vertices and marks the array dirty. draw only queues a command; when that command runs,
 * onDraw copies a dirty array to the vertex buffer and issues the call. The vertex buffer is made
 * in init, or by an onDraw that finds none. Shapes stay between frames, so an unchanged node is
 * not uploaded again.
 */
#include "kumo/scene/draw/DrawNode.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/platform/Configuration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace kumo {

namespace {

// Counted in vertices: a four-point polygon takes 30, so 17 of them fit before the array has to
// grow.
constexpr int kInitialCapacity = 512;

Vec2 add(const Vec2& a, const Vec2& b) { return Vec2(a.x + b.x, a.y + b.y); }
Vec2 sub(const Vec2& a, const Vec2& b) { return Vec2(a.x - b.x, a.y - b.y); }
Vec2 mul(const Vec2& a, float s) { return Vec2(a.x * s, a.y * s); }
Vec2 neg(const Vec2& a) { return Vec2(-a.x, -a.y); }
float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
// The unit normal on the left of the direction.
Vec2 leftNormal(const Vec2& direction) { return Vec2(-direction.y, direction.x).getNormalized(); }

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Vec2& texCoords) {
    return V2F_C4B_T2F{position, color, Tex2F(texCoords.x, texCoords.y)};
}

}  // namespace

DrawNode::DrawNode() = default;

// The command queued by draw holds a bare this, so the node has to outlive the run of that
// command.
DrawNode::~DrawNode() {
    std::free(_buffer);
    _buffer = nullptr;
    if (_vbo != 0) {
        glDeleteBuffers(1, &_vbo);
        _vbo = 0;
    }
    if (_vao != 0) {
        glDeleteVertexArraysOES(1, &_vao);
        GL::bindVAO(0);
        _vao = 0;
    }
}

DrawNode* DrawNode::create() {
    auto* node = new (std::nothrow) DrawNode();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void DrawNode::setVertexAttribPointers() {
    // The offsets count from the start of the buffer bound to GL_ARRAY_BUFFER at the time of the
    // call, so _vbo must be bound first.
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, vertices)));
    // GL_TRUE scales the colour bytes to 0..1: a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, texCoords)));
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // When memory is short the capacity stays 0 and init still succeeds; the next drawPolygon asks
    // for room again.
    ensureCapacity(kInitialCapacity);

    makeBuffers();
    _dirty = true;
    return true;
}

void DrawNode::makeBuffers() {
    const auto bytes = static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * _bufferCapacity;
    if (Configuration::getInstance()->supportsShareableVAO()) {
        glGenVertexArraysOES(1, &_vao);
        GL::bindVAO(_vao);
        glGenBuffers(1, &_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, bytes, _buffer, GL_STREAM_DRAW);
        // The arrays belong to the vertex array object; without one, every draw sets them.
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexAttribPointers();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::bindVAO(0);
    } else {
        glGenBuffers(1, &_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, bytes, _buffer, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // Without a current context GL hands out no names: the first draw with one makes them.
    if (_vbo == 0) {
        // onDraw picks its path by _vao, so an array object must not be kept without the buffer
        // its pointers refer to.
        _vao = 0;
    }
}

bool DrawNode::ensureCapacity(int count) {
    if (count <= 0) {
        return true;
    }
    // Summed in 64 bits, since count plus the vertices already held can pass the range of int.
    const std::int64_t needed = static_cast<std::int64_t>(_bufferCount) + count;
    if (needed <= _bufferCapacity) {
        return true;
    }
    constexpr std::int64_t limit = std::numeric_limits<int>::max();
    if (needed > limit) {
        return false;
    }
    // With 512 slots, 500 used and 30 more wanted, 530 are needed and the capacity becomes 1024.
    // For a request above the present capacity that request is added instead, so one step is
    // enough; the cap at limit still covers needed, which was checked against it.
    std::int64_t capacity = static_cast<std::int64_t>(_bufferCapacity) + std::max(_bufferCapacity, count);
    capacity = std::min(capacity, limit);
    // realloc may move the array, so pointers into _buffer taken before this call are void
    // afterwards.
    auto* grown = static_cast<V2F_C4B_T2F*>(
        std::realloc(_buffer, static_cast<std::size_t>(capacity) * sizeof(V2F_C4B_T2F)));
    if (grown == nullptr) {
        return false;  // the old buffer is still there, unchanged
    }
    _buffer = grown;
    _bufferCapacity = static_cast<int>(capacity);
    return true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // Fewer points make no area, and the vertex count below would not cover the strip.
    if (verts == nullptr || count < 3) {
        return;
    }
    // The fill takes 3 * (count - 2) vertices and the strip 6 per edge: a square needs 6 + 24 =
    // 30. The loops below write without checking, so this sum must change along with them.
    const std::int64_t added = 9 * static_cast<std::int64_t>(count) - 6;
    if (added > std::numeric_limits<int>::max() || !ensureCapacity(static_cast<int>(added))) {
        return;
    }

    // Per point: how far the strip's sides move along the corner, and the normal of the
    // edge leaving it.
    std::vector<Vec2> offsets(static_cast<std::size_t>(count));
    std::vector<Vec2> normals(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vec2& previous = verts[(i - 1 + count) % count];
        const Vec2& current = verts[i];
        const Vec2& next = verts[(i + 1) % count];
        const Vec2 normalIn = leftNormal(sub(current, previous));
        const Vec2 normalOut = leftNormal(sub(next, current));
        // The sum of the two unit normals divided by 1 + their dot product is the miter vector,
        // whose projection on either normal is 1. At a right angle with normals (0, 1) and (1, 0)
        // it is (1, 1), so both strips keep their width up to the shared corner.
        const double denominator = static_cast<double>(dot(normalIn, normalOut)) + 1.0;
        Vec2 offset;
        // Where the outline turns straight back the corner has no finite miter: the strip
        // narrows to the point instead.
        if (denominator > 0.0) {
            offset = mul(add(normalIn, normalOut), static_cast<float>(1.0 / denominator));
            if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
                offset = Vec2::ZERO;
            }
        }
        offsets[static_cast<std::size_t>(i)] = offset;
        normals[static_cast<std::size_t>(i)] = normalOut;
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // Taken only after ensureCapacity, which may have moved the array.
    V2F_C4B_T2F* cursor = _buffer + _bufferCount;

    const Color4B fill(fillColor);
    // Without an outline the fill stops 0.5 short along each corner's offset, where the smoothing
    // strip begins. For points in clockwise order, with y upwards, the left normals point outwards
    // and this shrinks the fill.
    const float inset = outline ? 0.0f : 0.5f;
    for (int i = 0; i < count - 2; ++i) {
        *cursor++ = vertex(sub(verts[0], mul(offsets[0], inset)), fill, Vec2::ZERO);
        *cursor++ = vertex(sub(verts[i + 1], mul(offsets[static_cast<std::size_t>(i) + 1], inset)), fill,
                           Vec2::ZERO);
        *cursor++ = vertex(sub(verts[i + 2], mul(offsets[static_cast<std::size_t>(i) + 2], inset)), fill,
                           Vec2::ZERO);
    }

    // The strip reaches this far to each side of the edge, so a borderWidth of 2 covers 4 units
    // across.
    const float width = outline ? borderWidth : 0.5f;
    const Color4B edge(outline ? borderColor : fillColor);
    for (int i = 0; i < count; ++i) {
        // The last edge runs back to the first point, which closes the strip.
        const int j = (i + 1) % count;
        const Vec2& a = verts[i];
        const Vec2& b = verts[j];
        const Vec2 offsetA = mul(offsets[static_cast<std::size_t>(i)], width);
        const Vec2 offsetB = mul(offsets[static_cast<std::size_t>(j)], width);
        const Vec2& normal = normals[static_cast<std::size_t>(i)];
        // The length of the texture coordinates tells how far a pixel lies from the strip's core.
        // With an outline it is 1 on both sides and 0 along the middle; without one it rises from
        // 0 at the fill to 1 at the far side.
        const Vec2 inner = outline ? neg(normal) : Vec2::ZERO;

        const V2F_C4B_T2F aMinus = vertex(sub(a, offsetA), edge, inner);
        const V2F_C4B_T2F bMinus = vertex(sub(b, offsetB), edge, inner);
        const V2F_C4B_T2F aPlus = vertex(add(a, offsetA), edge, normal);
        const V2F_C4B_T2F bPlus = vertex(add(b, offsetB), edge, normal);
        *cursor++ = aMinus;
        *cursor++ = bMinus;
        *cursor++ = bPlus;
        *cursor++ = aMinus;
        *cursor++ = aPlus;
        *cursor++ = bPlus;
    }

    // Raised only once all vertices are written, so the early returns above leave the node as it
    // was.
    _bufferCount += static_cast<int>(added);
    _dirty = true;
}

void DrawNode::clear() {
    _bufferCount = 0;
    _dirty = true;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    _customCommand.init(_globalZOrder);
    // The transform is captured by value, but the vertices are read when the command runs: shapes
    // added or cleared in between still take effect.
    _customCommand.func = [this, renderer, transform, flags] { onDraw(renderer, transform, flags); };
    renderer->addCommand(&_customCommand);
}

void DrawNode::onDraw(Renderer* renderer, const Mat4& transform, std::uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;  // no built-in programs: nothing can be drawn
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    if (_vbo == 0) [[unlikely]] {
        makeBuffers();
        if (_vbo == 0) {
            return;
        }
        _dirty = true;
    }
    if (_dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        // The storage is replaced at the full capacity, so the GL buffer follows every growth of
        // the array. Slots past _bufferCount are copied too but not drawn.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * _bufferCapacity, _buffer,
                     GL_STREAM_DRAW);
        _dirty = false;
    }
    if (_vao != 0) {
        GL::bindVAO(_vao);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // Bound again even after an upload, because without an upload nothing here has bound it
        // and the pointers below would refer to another buffer.
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        setVertexAttribPointers();
    }

    glDrawArrays(GL_TRIANGLES, 0, _bufferCount);
    // With a buffer left bound, later code passing client memory pointers would have them read as
    // offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_bufferCount);
}

}  // namespace kumo
