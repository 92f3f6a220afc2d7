/*
 * Feeds the values of a fade into the engine's master gain and stops its sounds when the fade is
 * told to do so at the end. A null engine is tolerated: writes do nothing and the gain reads as 0.
 * While the engine is muted, the fade changes only the gain kept for unmuting.
 */
#include "kumo/audio/ios/KSSoundEngineFader.h"

#include "kumo/audio/ios/KSSoundEngine.h"

KSSoundEngineFader::KSSoundEngineFader(KSSoundEngine* target, int interpolationType, float startVal, float endVal)
    : KSPropertyModifier(interpolationType, startVal, endVal), target_(target) {}

void KSSoundEngineFader::_setTargetProperty(float value) {
    if (target_ != nullptr) {
        target_->setMasterGain(value);
    }
}

float KSSoundEngineFader::_getTargetProperty() { return target_ != nullptr ? target_->masterGain() : 0.0f; }

void KSSoundEngineFader::_stopTarget() {
    if (target_ != nullptr) {
        target_->stopAllSounds();
    }
}

const std::type_info& KSSoundEngineFader::_allowableType() const { return typeid(KSSoundEngine); }
