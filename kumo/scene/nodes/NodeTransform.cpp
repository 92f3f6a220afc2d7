// Node: the local transform and what derives from it, and the traversal that draws a tree.

#include "kumo/foundation/Director.h"
#include "kumo/scene/nodes/Node.h"

#include <cmath>
#include <limits>

namespace kumo {

namespace {

// What a collapsed node's inverse is: no point maps into it, and every containment test
// with the result fails.
Mat4 noInverse() {
    Mat4 result;
    for (float& element : result.m) {
        element = std::numeric_limits<float>::quiet_NaN();
    }
    return result;
}

}  // namespace

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) {
        return _transform;
    }

    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    float cx = 1.0f;
    float sx = 0.0f;
    float cy = 1.0f;
    float sy = 0.0f;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f) {
        const float radiansX = -_rotationZ_X * DEGREES_TO_RADIANS;
        const float radiansY = -_rotationZ_Y * DEGREES_TO_RADIANS;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    const bool needsSkewMatrix = _skewX != 0.0f || _skewY != 0.0f;
    const float ax = _anchorPointInPoints.x * _scaleX;
    const float ay = _anchorPointInPoints.y * _scaleY;
    const bool hasAnchor = !_anchorPointInPoints.equals(Vec2::ZERO);

    // Without skew the anchor is folded into the translation here; with skew it is
    // corrected after the skew product below.
    if (!needsSkewMatrix && hasAnchor) {
        x += -cy * ax + sx * ay;
        y += -sy * ax - cx * ay;
    }

    Mat4& t = _transform;
    t.m[0] = cy * _scaleX;
    t.m[1] = sy * _scaleX;
    t.m[2] = 0.0f;
    t.m[3] = 0.0f;
    t.m[4] = -sx * _scaleY;
    t.m[5] = cx * _scaleY;
    t.m[6] = 0.0f;
    t.m[7] = 0.0f;
    t.m[8] = 0.0f;
    t.m[9] = 0.0f;
    t.m[10] = _scaleZ;
    t.m[11] = 0.0f;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    t.m[15] = 1.0f;

    // The 3D rotations turn about the anchor point. Without them the move to the anchor
    // and back cancel out, and are left out.
    const bool rotates3D = _rotationX != 0.0f || _rotationY != 0.0f;
    if (rotates3D && !_ignoreAnchorPointForPosition) {
        t.translate(ax, ay, 0.0f);
    }
    if (_rotationY != 0.0f) {
        Mat4 rotation;
        Mat4::createRotationY(_rotationY * DEGREES_TO_RADIANS, &rotation);
        t.multiply(rotation);
    }
    if (_rotationX != 0.0f) {
        Mat4 rotation;
        Mat4::createRotationX(_rotationX * DEGREES_TO_RADIANS, &rotation);
        t.multiply(rotation);
    }
    if (rotates3D && !_ignoreAnchorPointForPosition) {
        t.translate(-ax, -ay, 0.0f);
    }

    if (needsSkewMatrix) {
        const Mat4 skew(1.0f, std::tan(_skewY * DEGREES_TO_RADIANS), 0.0f, 0.0f,
                        std::tan(_skewX * DEGREES_TO_RADIANS), 1.0f, 0.0f, 0.0f,
                        0.0f, 0.0f, 1.0f, 0.0f,
                        0.0f, 0.0f, 0.0f, 1.0f);
        t.multiply(skew);
        if (hasAnchor) {
            const float px = _anchorPointInPoints.x;
            const float py = _anchorPointInPoints.y;
            t.m[12] += -t.m[0] * px - t.m[4] * py;
            t.m[13] += -t.m[1] * px - t.m[5] * py;
        }
    }

    if (_useAdditionalTransform) {
        t.multiply(_additionalTransform);
    }

    _transformDirty = false;
    // Whatever marked the matrix stale, its inverse is stale with it.
    _inverseDirty = true;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
    _inverseDirty = true;
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform != nullptr) {
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    markTransformStale();
}

const Mat4& Node::getParentToNodeTransform() const {
    // Brings a stale matrix up to date first, which also marks the inverse stale.
    const Mat4& transform = getNodeToParentTransform();
    if (_inverseDirty) {
        _inverse = transform.getInversed().value_or(noInverse());
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 transform = getNodeToParentTransform();
    for (const Node* parent = _parent; parent != nullptr; parent = parent->_parent) {
        Mat4::multiply(parent->getNodeToParentTransform(), transform, &transform);
    }
    return transform;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform transform = getNodeToParentAffineTransform();
    for (const Node* parent = _parent; parent != nullptr; parent = parent->_parent) {
        transform = AffineTransformConcat(transform, parent->getNodeToParentAffineTransform());
    }
    return transform;
}

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed().value_or(noInverse()); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec3 point(worldPoint.x, worldPoint.y, 0.0f);
    getWorldToNodeTransform().transformPoint(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec3 point(nodePoint.x, nodePoint.y, 0.0f);
    getNodeToWorldTransform().transformPoint(&point);
    return Vec2(point.x, point.y);
}

Rect Node::getBoundingBox() const {
    const Rect content(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(content, getNodeToParentAffineTransform());
}

void Node::updateTransform() {
    for (Node* child : _children) {
        child->updateTransform();
    }
}

// Drawing

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, std::uint32_t /*flags*/) {}

void Node::draw() {
    draw(Director::getInstance()->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

std::uint32_t Node::processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags) {
    std::uint32_t flags = parentFlags;
    if (_transformUpdated) {
        flags |= FLAGS_TRANSFORM_DIRTY;
    }
    if (_contentSizeDirty) {
        flags |= FLAGS_CONTENT_SIZE_DIRTY;
    }
    // Resolved on any change that reaches this node, not only a change of size: a
    // normalized position set after the first layout, or while the node was hidden,
    // arrives with the transform flag alone.
    if (_usingNormalizedPosition && _parent != nullptr &&
        (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) != 0) {
        const Size& parentSize = _parent->getContentSize();
        const Vec2 position(_normalizedPosition.x * parentSize.width, _normalizedPosition.y * parentSize.height);
        if (position.x != _position.x || position.y != _position.y) {
            _position = position;
            _transformDirty = true;
            _inverseDirty = true;
        }
    }
    if ((flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) != 0) {
        Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushModelViewMatrix(_modelViewTransform);

    if (_children.empty()) {
        draw(renderer, _modelViewTransform, flags);
    } else {
        sortAllChildren();
        // By index: a child's visit may add or remove its siblings without breaking the walk.
        std::ptrdiff_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) {
                break;
            }
            child->visit(renderer, _modelViewTransform, flags);
        }
        draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    }
    director->popModelViewMatrix();
}

void Node::visit() {
    Director* director = Director::getInstance();
    const Mat4 parentTransform = director->getMatrix(Director::MatrixStackType::MODELVIEW);
    visit(director->getRenderer(), parentTransform, FLAGS_TRANSFORM_DIRTY);
}

}  // namespace kumo
