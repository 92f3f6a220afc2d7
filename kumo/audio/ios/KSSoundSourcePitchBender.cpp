/*
 * Connects KSPropertyModifier to the pitch of one KSSoundSource: the base gets the interpolation
 * type and the range, and the overrides read and write the source's pitch for it.
 */
#include "kumo/audio/ios/KSSoundSourcePitchBender.h"

#include "kumo/audio/ios/KSSoundSource.h"

KSSoundSourcePitchBender::KSSoundSourcePitchBender(KSSoundSource* target, int interpolationType, float startVal,
                                                   float endVal)
    : KSPropertyModifier(interpolationType, startVal, endVal), target_(target) {
    if (target_ != nullptr) {
        target_->retain();
    }
}

// Gives back the constructor's reference; the source lives on if others still hold it.
KSSoundSourcePitchBender::~KSSoundSourcePitchBender() {
    if (target_ != nullptr) {
        target_->release();
    }
}

void KSSoundSourcePitchBender::_setTargetProperty(float value) {
    if (target_ != nullptr) {
        target_->setPitch(value);
    }
}

// The 0 for a null target is a placeholder, not a pitch read from a source.
float KSSoundSourcePitchBender::_getTargetProperty() { return target_ != nullptr ? target_->pitch() : 0.0f; }

void KSSoundSourcePitchBender::_stopTarget() {
    if (target_ != nullptr) {
        target_->stop();
    }
}

const std::type_info& KSSoundSourcePitchBender::_allowableType() const { return typeid(KSSoundSource); }
