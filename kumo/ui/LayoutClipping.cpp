// Clipping a layout's children to its rectangle: with a stencil bit per nested layout, or
// with the scissor box.

#include "kumo/foundation/Color4F.h"
#include "kumo/foundation/Director.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/platform/GLView.h"
#include "kumo/scene/draw/DrawNode.h"
#include "kumo/scene/draw/DrawPrimitives.h"
#include "kumo/ui/Layout.h"

#include <algorithm>

namespace kumo::ui {

// Confines what a layout's children draw by queuing GL state changes around their draw commands.
// The two visit methods only record commands; the callbacks run later, when the renderer works
// through its queue, and depend on the recorded order because they save and restore GL state in
// the layout's fields. The stencil way gives nested layouts a bit each, numbered by s_layer, which
// starts at -1 so that the outermost gets bit 0. The scissor way turns getClippingRect into a GL
// box and cuts it to the box already in force.
int Layout::s_layer = -1;

namespace {

// Exact comparison suffices for the cache in getClippingRect: a tiny difference merely causes the
// rectangle to be worked out again.
bool sameTransform(const AffineTransform& a, const AffineTransform& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

}  // namespace

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) {
        return;
    }
    _clippingEnabled = enabled;
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (_clippingEnabled) {
        // The stencil is not added as a child, so entering and leaving the scene is passed on by
        // hand, and the retain keeps it alive until the release below.
        _clippingStencil = DrawNode::create();
        if (_running) {
            _clippingStencil->onEnter();
        }
        _clippingStencil->retain();
        setStencilClippingSize(_contentSize);
    } else {
        if (_running) {
            _clippingStencil->onExit();
        }
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) {
        return;
    }
    const bool enabled = _clippingEnabled;
    // Switched off under the old type and on again under the new one, so that the stencil node is
    // released or created as needed. Changing _clippingType first would make the switch-off return
    // before releasing the node.
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize(const Size& size) {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || _clippingStencil == nullptr) {
        return;
    }
    const Vec2 rect[] = {Vec2::ZERO, Vec2(size.width, 0.0f), Vec2(size.width, size.height), Vec2(0.0f, size.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    // The old polygon has to go, otherwise a shrunken layout would keep its former, larger shape.
    // The green does not show, as the stencil test rejects these fragments while they mark the
    // bit.
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0.0f, green);
}

const Rect& Layout::getClippingRect() {
    // The nearest clipping layout among the layout ancestors; none is remembered as none.
    _clippingParent = nullptr;
    for (auto* layout = dynamic_cast<Layout*>(_parent); layout != nullptr;
         layout = dynamic_cast<Layout*>(layout->getParent())) {
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }
    const Rect parentRect = _clippingParent != nullptr ? _clippingParent->getClippingRect() : Rect::ZERO;
    // Moving this layout or an ancestor changes the world transform: worked out again then.
    const AffineTransform world = getNodeToWorldAffineTransform();
    // The content size is not compared, so a size change has to raise _clippingRectDirty to be
    // noticed. The returned reference is to a field that later calls may overwrite.
    if (!_clippingRectDirty && sameTransform(world, _clippingWorldTransform) && parentRect.equals(_clippingParentRect)) {
        return _clippingRect;
    }
    _clippingWorldTransform = world;
    _clippingParentRect = parentRect;

    // The world position of the bottom-left corner, whatever the anchor.
    const Vec2 origin = PointApplyAffineTransform(Vec2::ZERO, world);
    const float scissorWidth = _contentSize.width * world.a;
    const float scissorHeight = _contentSize.height * world.d;
    float x = origin.x;
    float y = origin.y;
    float width = scissorWidth;
    float height = scissorHeight;
    if (_clippingParent != nullptr) {
        const Rect& p = parentRect;
        // Overhangs are measured from the uncut edges. With a parent of (0, 0, 100, 100) and this
        // layout at (-20, 30), 150 x 50, leftOffset -20 gives x 0 and width 130, rightOffset 130 -
        // 100 = 30 gives width 100, and top and bottom fit: the result is (0, 30, 100, 50).
        const float leftOffset = origin.x - p.origin.x;
        if (leftOffset < 0.0f) {
            x = p.origin.x;
            width += leftOffset;
        }
        const float rightOffset = (origin.x + scissorWidth) - (p.origin.x + p.size.width);
        if (rightOffset > 0.0f) {
            width -= rightOffset;
        }
        const float topOffset = (origin.y + scissorHeight) - (p.origin.y + p.size.height);
        if (topOffset > 0.0f) {
            height -= topOffset;
        }
        const float bottomOffset = origin.y - p.origin.y;
        if (bottomOffset < 0.0f) {
            y = p.origin.y;
            height += bottomOffset;
        }
    }
    // A negative size or scale clips everything away: a clipping rectangle has no negative side.
    _clippingRect = Rect(x, y, std::max(width, 0.0f), std::max(height, 0.0f));
    _clippingRectDirty = false;
    return _clippingRect;
}

// Stencil

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    // The group holds the state changes, the stencil shape and the children together. The commands
    // are fields, not locals, because the renderer is given their addresses and runs them after
    // this method returns.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    _beforeVisitCmdStencil.func = [this] { onBeforeVisitStencil(); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    // Sorting puts negative z first, which lets the loops stop at the first other child. The
    // indices carry on after draw: of children with z -1, 0 and 2, the first is visited before the
    // layout draws itself and the other two after it.
    sortAllChildren();
    sortAllProtectedChildren();
    // By index: a child's visit may add or remove its siblings.
    std::ptrdiff_t i = 0;
    for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    std::ptrdiff_t j = 0;
    for (; j < _protectedChildren.size() && _protectedChildren.at(j)->getLocalZOrder() < 0; ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [this] { onAfterVisitStencil(); };
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Layout::onBeforeVisitStencil() {
    s_layer++;
    // Layer 2 gives mask 4, maskLessThanLayer 3 and _mask_layer_le 7: its own bit and those of the
    // two layouts around it. From layer 32 on the shift would be undefined, so the mask is 0 and
    // no bit is written.
    const GLint mask = s_layer < 32 ? GLint(1u << s_layer) : 0;
    const GLint maskLessThanLayer = mask - 1;
    _mask_layer_le = mask | maskLessThanLayer;

    // For a nested layout this is the enclosing layout's test, which must come back for the
    // siblings drawn afterwards.
    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<GLenum>(value);

    glEnable(GL_STENCIL_TEST);
    // Writing only this layer's bit leaves the enclosing layers' bits intact. Depth writes stay
    // off until onAfterDrawStencil, so neither the clearing quad nor the shape touches the depth
    // buffer.
    glStencilMask(static_cast<GLuint>(mask));
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);

    // Clears this layer's bit everywhere, drawing no colour.
    glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
    // GL_NEVER fails every fragment, so only the first operation, the one for a failed test, takes
    // effect.
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // The stencil shape that follows sets the bit inside the layout.
    glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void Layout::drawFullScreenQuadClearStencil() {
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::PROJECTION);
    // With both matrices at identity the corners (-1, -1) and (1, 1) span clip space, so the quad
    // covers the viewport wherever the layout is.
    director->loadIdentityMatrix(Director::MatrixStackType::PROJECTION);
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadIdentityMatrix(Director::MatrixStackType::MODELVIEW);
    DrawPrimitives::drawSolidRect(Vec2(-1.0f, -1.0f), Vec2(1.0f, 1.0f), Color4F(1.0f, 1.0f, 1.0f, 1.0f));
    director->popMatrix(Director::MatrixStackType::PROJECTION);
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Layout::onAfterDrawStencil() {
    glDepthMask(_currentDepthWriteMask);
    // Children draw only where this layer's bit and every enclosing layer's bit are set.
    glStencilFunc(GL_EQUAL, _mask_layer_le, static_cast<GLuint>(_mask_layer_le));
    // On layer 1 the test value is 3: a pixel inside the outer layout only holds 1 and is
    // rejected. GL_KEEP stops the children from changing the bits they are tested against.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Layout::onAfterVisitStencil() {
    // The bit itself stays in the buffer; the next layout on this layer clears it before use.
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled) {
        glDisable(GL_STENCIL_TEST);
    }
    s_layer--;
}

// Scissor

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    // Named explicitly to reach the base class visit instead of this class's own override.
    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    // An enclosing scissor pass is given back afterwards, and still limits this one.
    _scissorOldState = glIsEnabled(GL_SCISSOR_TEST);
    if (_scissorOldState) {
        glGetIntegerv(GL_SCISSOR_BOX, _clippingOldRect.data());
    }
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    const Rect& clip = getClippingRect();
    glEnable(GL_SCISSOR_TEST);
    view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    // GL keeps its box in pixels while the rectangle went in as points, so the new box is read
    // back before the two are compared. For (10, 10, 100, 50) inside (0, 0, 60, 100), left and
    // bottom are 10, right and top are 60, giving 50 x 50. Disjoint boxes would give a negative
    // side, which glScissor rejects, hence the 0.
    if (_scissorOldState) {
        std::array<GLint, 4> box{};
        glGetIntegerv(GL_SCISSOR_BOX, box.data());
        const GLint left = std::max(box[0], _clippingOldRect[0]);
        const GLint bottom = std::max(box[1], _clippingOldRect[1]);
        const GLint right = std::min(box[0] + box[2], _clippingOldRect[0] + _clippingOldRect[2]);
        const GLint top = std::min(box[1] + box[3], _clippingOldRect[1] + _clippingOldRect[3]);
        glScissor(left, bottom, std::max(right - left, 0), std::max(top - bottom, 0));
    }
}

void Layout::onAfterVisitScissor() {
    // An outer pass gets its own box back; the test goes off only if it was off before.
    if (_scissorOldState) {
        glScissor(_clippingOldRect[0], _clippingOldRect[1], _clippingOldRect[2], _clippingOldRect[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

}  // namespace kumo::ui
