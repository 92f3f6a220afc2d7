/*
 * Holds the arithmetic on pose and colour records that tweening builds on. `subtract` turns two
 * key frames into a step: plain differences first, then the angles folded to the short way round,
 * then the requested extra turns. Colour differences are computed in wide integers and clamped,
 * because channels may hold any int.
 */
#include "kumo/studio/armature/BaseData.h"

#include <algorithm>
#include <climits>

namespace studio {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr float kTwoPi = 6.2831855f;

// One correction at most: a step of more than half a turn goes the short way round.
float withinHalfTurn(float angle) {
    // Going from 3.0 to -3.0 radians differs by -6.0, which becomes about 0.283: a small step
    // forward instead of almost a full turn back.
    if (angle > kPi) {
        return angle - kTwoPi;
    }
    if (angle < -kPi) {
        return angle + kTwoPi;
    }
    return angle;
}
// Channels come from files: a difference of two extreme values must not overflow.
int difference(int to, int from) {
    // For example, 2147483647 minus -1 does not fit an int and is clamped to 2147483647.
    const long long value = static_cast<long long>(to) - from;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
}  // namespace

BaseData* BaseData::create() {
    auto* data = new BaseData();
    data->autorelease();
    return data;
}

void BaseData::copy(const BaseData* node) {
    if (node == nullptr || node == this) {
        return;
    }
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    skewX = node->skewX;
    skewY = node->skewY;
    tweenRotate = node->tweenRotate;
    isUseColorInfo = node->isUseColorInfo;
    a = node->a;
    r = node->r;
    g = node->g;
    b = node->b;
}

// Neither argument may be null. This record's own `zOrder` and `tweenRotate` are not touched.
void BaseData::subtract(BaseData* from, BaseData* to, bool limit) {
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // This record's own flag counts as well, so a step that once carried colour goes on computing
    // it.
    if (isUseColorInfo || from->isUseColorInfo || to->isUseColorInfo) {
        a = difference(to->a, from->a);
        r = difference(to->r, from->r);
        g = difference(to->g, from->g);
        b = difference(to->b, from->b);
        isUseColorInfo = true;
    } else {
        a = r = g = b = 0;
        isUseColorInfo = false;
    }

    if (limit) {
        skewX = withinHalfTurn(skewX);
        skewY = withinHalfTurn(skewY);
    }

    // Has to follow the folding above, which would otherwise cancel a full turn. One turn adds 2π
    // to skewX and takes 2π from skewY, so a pure rotation stays one.
    if (to->tweenRotate != 0.0f) {
        skewX += to->tweenRotate * kTwoPi;
        skewY -= to->tweenRotate * kTwoPi;
    }
}

void BaseData::setColor(const kumo::Color4B& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

kumo::Color4B BaseData::getColor() {
    return kumo::Color4B(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b),
                         static_cast<GLubyte>(a));
}

}  // namespace studio
