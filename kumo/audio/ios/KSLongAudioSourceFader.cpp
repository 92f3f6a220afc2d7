/*
 * Connects the general property modifier to a music source's volume. The base class computes each
 * value and calls back here to write it, and to pause the source at completion if stopping is
 * switched on. A null target is tolerated.
 */
#include "kumo/audio/ios/KSLongAudioSourceFader.h"

#include "kumo/audio/ios/KSLongAudioSource.h"

KSLongAudioSourceFader::KSLongAudioSourceFader(KSLongAudioSource* target, int interpolationType, float startVal,
                                               float endVal)
    : KSPropertyModifier(interpolationType, startVal, endVal), target_(target) {}

void KSLongAudioSourceFader::_setTargetProperty(float value) {
    if (target_ != nullptr) {
        target_->setVolume(value);
    }
}

float KSLongAudioSourceFader::_getTargetProperty() { return target_ != nullptr ? target_->volume() : 0.0f; }

void KSLongAudioSourceFader::_stopTarget() {
    if (target_ != nullptr) {
        target_->pause();
    }
}

const std::type_info& KSLongAudioSourceFader::_allowableType() const { return typeid(KSLongAudioSource); }
