#pragma once

#include <functional>

namespace kumo {
class Node;
}

/// The refusal shake of a dialog's panel: right 25, left 50, right 25 (0.32 s in all), so
/// the panel ends where it started; then `finished` runs with the panel.
class DialogShake {
public:
    static constexpr float kStep = 25.0f;
    static constexpr float kStepTime = 0.08f;

    static void run(kumo::Node* panel, const std::function<void(kumo::Node*)>& finished);
};
