#pragma once
// The process-wide record of the engine's build description and of what the GPU can do.
// The value dictionary holds the named settings; the GPU block stays zero and false until
// gatherGPUInfo runs with a current GL context.

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Value.h"
#include "kumo/platform/GLES.h"

#include <string>

namespace kumo {

class Configuration : public Ref {
public:
    /// The configuration, created (and initialised) on first use.
    static Configuration* getInstance();
    /// Releases the configuration; the next getInstance makes a fresh one.
    static void destroyInstance();

    ~Configuration() override;

    /// Writes the build description keys; always true.
    bool init();

    /// Reads the GPU's description and capabilities from the current GL context into the
    /// fields and the dictionary, and leaves no GL error pending behind it.
    void gatherGPUInfo();

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxModelviewStackDepth() const { return _maxModelviewStackDepth; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }

    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    /// Always false: ETC images are decoded in software, whatever the GPU offers.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }

    /// Plain substring search of GL's extension text; false before the GPU is known.
    bool checkForGLExtension(const std::string& searchName) const;

    /// A copy of the stored value, or of `defaultValue` when the key is absent.
    Value getValue(const std::string& key, const Value& defaultValue = Value::Null) const;

    /// The dictionary as one map value's description (what the debug console prints).
    std::string getInfo() const;

protected:
    Configuration();

    static Configuration* s_sharedConfiguration;

    GLint _maxTextureSize = 0;
    GLint _maxModelviewStackDepth = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    GLint _maxSamplesAllowed = 0;
    GLint _maxTextureUnits = 0;
    // GL's own text, not copied; valid while the context lives.
    const char* _glExtensions = nullptr;
    ValueMap _valueDict;
};

}  // namespace kumo
