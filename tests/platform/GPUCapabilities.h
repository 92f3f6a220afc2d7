#pragma once
// A configuration whose GPU answers are chosen by the test, so that both the compressed and
// the software paths of the image readers run on any machine. Installed as the process-wide
// configuration until the scope ends; the next getInstance then makes a real one again.

#include "kumo/platform/Configuration.h"

namespace kumo::test {

struct GPUSupport {
    bool s3tc = false;
    bool atitc = false;
    bool pvrtc = false;
    bool bgra8888 = false;
    bool npot = true;
};

class ScopedGPUCapabilities {
public:
    explicit ScopedGPUCapabilities(const GPUSupport& support) {
        Configuration::destroyInstance();
        ChosenConfiguration::install(support);
    }
    ~ScopedGPUCapabilities() { Configuration::destroyInstance(); }
    ScopedGPUCapabilities(const ScopedGPUCapabilities&) = delete;
    ScopedGPUCapabilities& operator=(const ScopedGPUCapabilities&) = delete;

private:
    class ChosenConfiguration : public Configuration {
    public:
        static void install(const GPUSupport& support) {
            auto* configuration = new ChosenConfiguration();
            configuration->init();
            configuration->_supportsS3TC = support.s3tc;
            configuration->_supportsATITC = support.atitc;
            configuration->_supportsPVRTC = support.pvrtc;
            configuration->_supportsBGRA8888 = support.bgra8888;
            configuration->_supportsNPOT = support.npot;
            configuration->_maxTextureSize = 4096;
            s_sharedConfiguration = configuration;
        }
    };
};

}  // namespace kumo::test
