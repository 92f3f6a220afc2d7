/*
 * Connects KSPropertyModifier to the gain of one KSSoundSource: the interpolation type and both
 * end values go to the base, and the overrides turn its plain floats into gain calls.
 */
#include "kumo/audio/ios/KSSoundSourceFader.h"

#include "kumo/audio/ios/KSSoundSource.h"

KSSoundSourceFader::KSSoundSourceFader(KSSoundSource* target, int interpolationType, float startVal,
                                       float endVal)
    : KSPropertyModifier(interpolationType, startVal, endVal), target_(target) {
    // A null target is allowed, and the overrides check for it too.
    if (target_ != nullptr) {
        target_->retain();
    }
}

KSSoundSourceFader::~KSSoundSourceFader() {
    if (target_ != nullptr) {
        target_->release();
    }
}

void KSSoundSourceFader::_setTargetProperty(float value) {
    if (target_ != nullptr) {
        target_->setGain(value);
    }
}

float KSSoundSourceFader::_getTargetProperty() { return target_ != nullptr ? target_->gain() : 0.0f; }

void KSSoundSourceFader::_stopTarget() {
    if (target_ != nullptr) {
        target_->stop();
    }
}

// Names the class, not the object, so the answer is the same without a target.
const std::type_info& KSSoundSourceFader::_allowableType() const { return typeid(KSSoundSource); }
