#pragma once

#include "kumo/foundation/BlendFunc.h"

namespace kumo {

/// What a node that blends offers: its blend factors, read and changed from outside.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

}  // namespace kumo
