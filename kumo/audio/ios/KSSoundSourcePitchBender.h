#pragma once

#include "kumo/audio/ios/KSPropertyModifier.h"

class KSSoundSource;

/// Moves a sound source's pitch; completing, it stops the source. The source is retained.
class KSSoundSourcePitchBender : public KSPropertyModifier {
public:
    KSSoundSourcePitchBender(KSSoundSource* target, int interpolationType, float startVal, float endVal);
    ~KSSoundSourcePitchBender() override;

    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

private:
    KSSoundSource* target_;
};
