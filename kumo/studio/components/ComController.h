#pragma once

#include "kumo/scene/nodes/Component.h"
#include "kumo/studio/components/InputDelegate.h"

namespace studio {

/// A per-frame controller of a studio scene node that can take touch, keyboard and
/// accelerometer input. Registered as "ComController".
class ComController : public kumo::Component, public InputDelegate {
public:
    static ComController* create();
    /// For the class registry.
    static kumo::Ref* createInstance();

    ComController();
    ~ComController() override = default;

    bool init() override { return true; }
    /// Has the owner update its components every frame.
    void onEnter() override;
    void onExit() override {}
    void update(float /*delta*/) override {}
    bool isEnabled() const override { return _enabled; }
    void setEnabled(bool enabled) override { _enabled = enabled; }
};

}  // namespace studio
