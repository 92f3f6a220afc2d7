#pragma once

/// The mute and enable switches every part of the audio stack answers to, so that a whole
/// tree of them can be silenced or switched off at once.
class KSAudioInterruptProtocol {
public:
    virtual ~KSAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};
