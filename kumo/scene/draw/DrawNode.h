#pragma once

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Color4F.h"
#include "kumo/foundation/V2F_C4B_T2F.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/platform/GLES.h"
#include "kumo/scene/nodes/Node.h"

namespace kumo {

/// A node that collects coloured triangles in a vertex buffer of its own and draws them
/// all with one draw call per frame. Shapes stay until clear.
class DrawNode : public Node {
public:
    /// A new autoreleased draw node, or null when init fails.
    static DrawNode* create();

    ~DrawNode() override;

    bool init() override;

    /// Makes room for `count` more vertices, growing the buffer at least by doubling.
    /// False, changing nothing, when the room cannot be had.
    bool ensureCapacity(int count);

    /// Appends a filled polygon and the strip along its edges: `borderWidth` wide in
    /// `borderColor` when both are visible, otherwise a half-point strip in the fill colour
    /// that smooths the fill's edge. The fill is a fan from the first point, so the polygon
    /// should be convex. Fewer than three points draw nothing. At a point where the outline
    /// turns straight back, the strip narrows to the point.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);

    /// Drops every shape; the buffer keeps its capacity.
    void clear();

    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    /// The collected vertices, three per triangle.
    const V2F_C4B_T2F* getBuffer() const { return _buffer; }
    int getBufferCount() const { return _bufferCount; }
    int getBufferCapacity() const { return _bufferCapacity; }

protected:
    DrawNode();

    void onDraw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);

private:
    /// Makes the vertex buffer (and array object) holding the vertices; none without a context.
    void makeBuffers();
    /// Sets the attribute pointers into the bound vertex buffer.
    static void setVertexAttribPointers();

    GLuint _vao = 0;
    GLuint _vbo = 0;
    int _bufferCapacity = 0;
    int _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    bool _dirty = false;
};

}  // namespace kumo
