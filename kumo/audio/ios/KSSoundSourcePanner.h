#pragma once

#include "kumo/audio/ios/KSPropertyModifier.h"

class KSSoundSource;

/// Moves a sound source's pan; completing, it stops the source. The source is retained.
class KSSoundSourcePanner : public KSPropertyModifier {
public:
    KSSoundSourcePanner(KSSoundSource* target, int interpolationType, float startVal, float endVal);
    ~KSSoundSourcePanner() override;

    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

private:
    KSSoundSource* target_;
};
