#pragma once

#include "kumo/scene/actions/ActionInterval.h"

namespace kumo {

/// Waits `duration` seconds and changes nothing.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    /// A delay of the same length.
    DelayTime* reverse() const override;

    void update(float time) override;

protected:
    DelayTime() = default;
};

}  // namespace kumo
