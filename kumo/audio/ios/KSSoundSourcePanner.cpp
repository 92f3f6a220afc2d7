/*
 * Connects KSPropertyModifier to the pan of one KSSoundSource: the base gets the interpolation
 * type and the range, and the overrides pass its values on as pan, doing nothing when the target
 * is null.
 */
#include "kumo/audio/ios/KSSoundSourcePanner.h"

#include "kumo/audio/ios/KSSoundSource.h"

KSSoundSourcePanner::KSSoundSourcePanner(KSSoundSource* target, int interpolationType, float startVal,
                                         float endVal)
    : KSPropertyModifier(interpolationType, startVal, endVal), target_(target) {
    // This reference is paired with the release in the destructor and keeps the source alive as
    // long as the panner.
    if (target_ != nullptr) {
        target_->retain();
    }
}

KSSoundSourcePanner::~KSSoundSourcePanner() {
    if (target_ != nullptr) {
        target_->release();
    }
}

void KSSoundSourcePanner::_setTargetProperty(float value) {
    if (target_ != nullptr) {
        target_->setPan(value);
    }
}

float KSSoundSourcePanner::_getTargetProperty() { return target_ != nullptr ? target_->pan() : 0.0f; }

void KSSoundSourcePanner::_stopTarget() {
    if (target_ != nullptr) {
        target_->stop();
    }
}

const std::type_info& KSSoundSourcePanner::_allowableType() const { return typeid(KSSoundSource); }
