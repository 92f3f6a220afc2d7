#include "Classes/dialogs/DialogShake.h"

#include "kumo/scene/actions/CallFuncN.h"
#include "kumo/scene/actions/MoveBy.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/nodes/Node.h"

void DialogShake::run(kumo::Node* panel, const std::function<void(kumo::Node*)>& finished) {
    if (panel == nullptr) {
        return;
    }
    auto* right = kumo::MoveBy::create(kStepTime, kumo::Vec2(kStep, 0.0f));
    auto* left = kumo::MoveBy::create(kStepTime * 2.0f, kumo::Vec2(-2.0f * kStep, 0.0f));
    // The first move runs twice: once out, once back after the long move the other way.
    panel->runAction(kumo::Sequence::create(right, left, right->clone(), kumo::CallFuncN::create(finished), nullptr));
}
