#pragma once

#include "kumo/audio/ios/KSPropertyModifier.h"

class KSSoundEngine;

/// Moves the sound engine's master gain; completing, it stops every sound. The engine is
/// not owned: it must outlive the fader.
class KSSoundEngineFader : public KSPropertyModifier {
public:
    KSSoundEngineFader(KSSoundEngine* target, int interpolationType, float startVal, float endVal);

    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

private:
    KSSoundEngine* target_;
};
