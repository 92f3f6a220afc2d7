// Node: the local transform and what derives from it, and the traversal that draws a tree.

#include "kumo/foundation/Director.h"
#include "kumo/scene/nodes/Node.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kumo {

namespace {

using Float4 = float __attribute__((vector_size(16)));

inline Float4 loadColumn(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeColumn(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// parent x local, for a local matrix that turns and scales in the plane only (see
// _transformIsPlanar): the products with its zero elements are left out.
void multiplyPlanar(const Mat4& parent, const Mat4& local, Mat4* product) {
    const Float4 p0 = loadColumn(parent.m);
    const Float4 p1 = loadColumn(parent.m + 4);
    const Float4 p2 = loadColumn(parent.m + 8);
    const Float4 p3 = loadColumn(parent.m + 12);
    const float* l = local.m;
    const Float4 c0 = p0 * l[0] + p1 * l[1];
    const Float4 c1 = p0 * l[4] + p1 * l[5];
    const Float4 c2 = p2 * l[10];
    const Float4 c3 = p0 * l[12] + p1 * l[13] + p2 * l[14] + p3;
    storeColumn(product->m, c0);
    storeColumn(product->m + 4, c1);
    storeColumn(product->m + 8, c2);
    storeColumn(product->m + 12, c3);
}

// Whether each value == 0.0f (of either sign), in one test: only the zeros have no bits but
// the sign's.
inline bool allZero(float a, float b, float c, float d) {
    const auto bits = [](float value) {
        std::uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    return ((bits(a) | bits(b) | bits(c) | bits(d)) << 1) == 0;
}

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

// Both inlined into the traversal's transform update: a moving sprite takes this path every frame.
[[gnu::always_inline]] inline void Node::updateRotationSinCos() const {
    _sinCosForX = _rotationZ_X;
    _sinCosForY = _rotationZ_Y;
    // No turn is exactly (1, 0): the sine of -0 would carry its sign into the matrix.
    const auto sinCos = [](float degrees, float* cosine, float* sine) {
        if (degrees == 0.0f) {
            *cosine = 1.0f;
            *sine = 0.0f;
            return;
        }
        const float radians = -degrees * DEGREES_TO_RADIANS;
        *cosine = std::cos(radians);
        *sine = std::sin(radians);
    };
    sinCos(_rotationZ_X, &_cosX, &_sinX);
    if (_rotationZ_Y == _rotationZ_X) {
        _cosY = _cosX;
        _sinY = _sinX;
    } else {
        sinCos(_rotationZ_Y, &_cosY, &_sinY);
    }
}

[[gnu::always_inline]] inline void Node::buildPlanarTransform() const {
    // The sine and cosine first: nothing else is held across the call.
    if (_rotationZ_X != _sinCosForX || _rotationZ_Y != _sinCosForY) {
        updateRotationSinCos();
    }
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    const float cx = _cosX;
    const float sx = _sinX;
    const float cy = _cosY;
    const float sy = _sinY;
    if (!_anchorPointInPoints.equals(Vec2::ZERO)) {
        const float ax = _anchorPointInPoints.x * _scaleX;
        const float ay = _anchorPointInPoints.y * _scaleY;
        x += -cy * ax + sx * ay;
        y += -sy * ax - cx * ay;
    }
    storeColumn(_transform.m, Float4{cy * _scaleX, sy * _scaleX, 0.0f, 0.0f});
    storeColumn(_transform.m + 4, Float4{-sx * _scaleY, cx * _scaleY, 0.0f, 0.0f});
    storeColumn(_transform.m + 8, Float4{0.0f, 0.0f, _scaleZ, 0.0f});
    storeColumn(_transform.m + 12, Float4{x, y, _positionZ, 1.0f});
    _transformIsPlanar = true;
}

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) {
        return _transform;
    }
    // Most nodes only move, turn and scale in the plane: their matrix is built on a short
    // path, with the same sums as the full one below.
    if (allZero(_rotationX, _rotationY, _skewX, _skewY) && !_useAdditionalTransform) {
        buildPlanarTransform();
    } else {
        buildTransform();
    }
    _transformDirty = false;
    // Whatever marked the matrix stale, its inverse is stale with it.
    _inverseDirty = true;
    return _transform;
}

void Node::buildTransform() const {
    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    // The sine and cosine are kept with the angles they belong to: a node that only moves
    // pays for no trigonometry, and a plain rotation (no rotational skew) for one sincos.
    if (_rotationZ_X != _sinCosForX || _rotationZ_Y != _sinCosForY) {
        updateRotationSinCos();
    }
    const float cx = _cosX;
    const float sx = _sinX;
    const float cy = _cosY;
    const float sy = _sinY;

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

    _transformIsPlanar = false;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformIsPlanar = false;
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
        // Through the virtual getter, which a class may override; the short product only
        // when it handed back this node's own matrix, built in the plane.
        const Mat4& local = getNodeToParentTransform();
        if (&local == &_transform && _transformIsPlanar) {
            multiplyPlanar(parentTransform, local, &_modelViewTransform);
        } else {
            Mat4::multiply(parentTransform, local, &_modelViewTransform);
        }
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

namespace {

// Starts fetching what a node's visit touches: the start of the object (its table pointer)
// and the fields a frame reads and writes, which lie together at the end of a node and the
// start of the class derived from it (a sprite's quad and command). Siblings are visited one
// after another: fetched two ahead, a node's memory arrives while the ones before are drawn.
inline void prefetchVisit(const Node* node, const void* hotStart) {
    constexpr std::ptrdiff_t kLine = 64;
    // The derived class's own per-frame fields, past the node's.
    constexpr std::ptrdiff_t kDerivedHot = 4 * kLine;
    __builtin_prefetch(node);
    const char* line = static_cast<const char*>(hotStart);
    const char* last = reinterpret_cast<const char*>(node) + sizeof(Node) + kDerivedHot;
    for (; line < last; line += kLine) {
        __builtin_prefetch(line, 1);
    }
}

}  // namespace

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
            if (i + 2 < _children.size()) {
                const Node* later = _children.at(i + 2);
                prefetchVisit(later, &later->_rotationX);
            }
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
