#pragma once

#include "kumo/audio/ios/KSPropertyModifier.h"

class KSSoundSource;

/// Moves a sound source's gain; completing, it stops the source. The source is retained.
class KSSoundSourceFader : public KSPropertyModifier {
public:
    KSSoundSourceFader(KSSoundSource* target, int interpolationType, float startVal, float endVal);
    ~KSSoundSourceFader() override;

    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

private:
    KSSoundSource* target_;
};
