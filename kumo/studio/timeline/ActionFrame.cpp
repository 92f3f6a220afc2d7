/*
 * Supplies what the key frame subclasses share: the easing step and the defaults of the action
 * factory. The fade and move frames, for example, build a plain action in getAction(duration) and
 * pass it through getEasingAction, which wraps it according to _easingType, with _parameter
 * feeding the Bezier case. Both must be set before getAction is called, because the ease is chosen
 * when the action is made.
 */
#include "kumo/studio/timeline/ActionFrame.h"

#include "kumo/foundation/Log.h"
#include "kumo/scene/actions/EaseBack.h"
#include "kumo/scene/actions/EaseBezierAction.h"
#include "kumo/scene/actions/EaseBounce.h"
#include "kumo/scene/actions/EaseCircleAction.h"
#include "kumo/scene/actions/EaseCubicAction.h"
#include "kumo/scene/actions/EaseElastic.h"
#include "kumo/scene/actions/EaseExponential.h"
#include "kumo/scene/actions/EaseQuadraticAction.h"
#include "kumo/scene/actions/EaseQuarticAction.h"
#include "kumo/scene/actions/EaseQuinticAction.h"
#include "kumo/scene/actions/EaseSine.h"
#include "kumo/studio/timeline/EaseQuarticOut.h"

namespace studio {

// A subclass that does not override this yields no action; ActionNode skips a null one, so the
// step drops out of the sequence.
kumo::ActionInterval* ActionFrame::getAction(float /*duration*/) {
    kumo::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// Ignoring the source suits actions that start from the widget's current value, such as MoveTo; a
// subclass whose action needs the previous frame's value has to override this overload.
kumo::ActionInterval* ActionFrame::getAction(float duration, ActionFrame* /*source*/) { return getAction(duration); }

void ActionFrame::setEasingParameter(std::vector<float>& parameter) { _parameter = parameter; }

kumo::ActionInterval* ActionFrame::getEasingAction(kumo::ActionInterval* action) {
    if (action == nullptr) {
        return nullptr;
    }
    // Types 1 to 30 run in groups of three per curve, in, out and in-out: type 8 is the second of
    // the cubic group 7 to 9, so it eases out.
    switch (_easingType) {
    case 1: return kumo::EaseSineIn::create(action);
    case 2: return kumo::EaseSineOut::create(action);
    case 3: return kumo::EaseSineInOut::create(action);
    case 4: return kumo::EaseQuadraticActionIn::create(action);
    case 5: return kumo::EaseQuadraticActionOut::create(action);
    case 6: return kumo::EaseQuadraticActionInOut::create(action);
    case 7: return kumo::EaseCubicActionIn::create(action);
    case 8: return kumo::EaseCubicActionOut::create(action);
    case 9: return kumo::EaseCubicActionInOut::create(action);
    case 10: return kumo::EaseQuarticActionIn::create(action);
    case 11: return EaseQuarticOut::create(action);
    case 12: return kumo::EaseQuarticActionInOut::create(action);
    case 13: return kumo::EaseQuinticActionIn::create(action);
    case 14: return kumo::EaseQuinticActionOut::create(action);
    case 15: return kumo::EaseQuinticActionInOut::create(action);
    case 16: return kumo::EaseExponentialIn::create(action);
    case 17: return kumo::EaseExponentialOut::create(action);
    case 18: return kumo::EaseExponentialInOut::create(action);
    case 19: return kumo::EaseCircleActionIn::create(action);
    case 20: return kumo::EaseCircleActionOut::create(action);
    case 21: return kumo::EaseCircleActionInOut::create(action);
    case 22: return kumo::EaseElasticIn::create(action);
    case 23: return kumo::EaseElasticOut::create(action);
    case 24: return kumo::EaseElasticInOut::create(action);
    case 25: return kumo::EaseBackIn::create(action);
    case 26: return kumo::EaseBackOut::create(action);
    case 27: return kumo::EaseBackInOut::create(action);
    case 28: return kumo::EaseBounceIn::create(action);
    case 29: return kumo::EaseBounceOut::create(action);
    case 30: return kumo::EaseBounceInOut::create(action);
    case -1: {
        // A Bezier needs its four control values; a frame with fewer stays linear.
        if (_parameter.size() < 4) {
            return action;
        }
        kumo::EaseBezierAction* ease = kumo::EaseBezierAction::create(action);
        if (ease != nullptr) {
            ease->setBezierParamer(_parameter[0], _parameter[1], _parameter[2], _parameter[3]);
        }
        return ease;
    }
    // Type 0 and any number without a case leave the action linear, with no wrapper.
    default:
        return action;
    }
}

}  // namespace studio
