#pragma once

#include "kumo/audio/ios/KSPropertyModifier.h"

class KSLongAudioSource;

/// Moves a long audio source's volume; completing, it pauses the source (so it can go on
/// later). The source is not owned: it must outlive the fader.
class KSLongAudioSourceFader : public KSPropertyModifier {
public:
    KSLongAudioSourceFader(KSLongAudioSource* target, int interpolationType, float startVal, float endVal);

    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

private:
    KSLongAudioSource* target_;
};
