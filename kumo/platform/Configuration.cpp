/*
 * Holds one shared set of named values and GPU capability flags. The first getInstance builds it,
 * writes the build description and gives the GL state cache a callback that reads the vertex array
 * flag. gatherGPUInfo is a separate, later step, because it needs a GL context; it puts what it
 * finds into both the fields and the dictionary. destroyInstance undoes the registration too, and
 * the GPU must be examined again for the next instance.
 */
#include "kumo/platform/Configuration.h"

#include "kumo/graphics/GLStateCache.h"
#include "kumo/platform/KumoVersion.h"

#include <cstring>
#include <new>

namespace kumo {
namespace {

// GLES 2.0 has no names for these; the values are the extensions' own.
constexpr GLenum kMaxSamplesApple = 0x8D57;
constexpr GLenum kMaxCombinedTextureImageUnits = 0x8B4D;

// Enough for every error flag a driver keeps; a lost context may report forever.
constexpr int kMaxPendingErrors = 32;

// glGetString gives null on failure, for example without a current context; the empty text keeps a
// null pointer from reaching Value.
const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Reads the flag at the time of the call, so it answers false before gatherGPUInfo and the GPU's
// own answer afterwards.
bool shareableVAOQuery() {
    const Configuration* configuration = Configuration::getInstance();
    return configuration->supportsShareableVAO();
}

}  // namespace

Configuration* Configuration::s_sharedConfiguration = nullptr;

Configuration* Configuration::getInstance() {
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        // After a failed allocation the pointer is still null, so the next call tries again.
        if (s_sharedConfiguration == nullptr) {
            return nullptr;
        }
        s_sharedConfiguration->init();
        // The GL state cache binds vertex array objects only where the GPU shares them.
        GL::setShareableVAOQuery(&shareableVAOQuery);
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    if (s_sharedConfiguration != nullptr) {
        // The callback goes first because it calls getInstance, which would create a new
        // configuration once the pointer is null. The pointer is cleared before the release so
        // that it does not refer to an object being destroyed.
        GL::setShareableVAOQuery(nullptr);
        Configuration* configuration = s_sharedConfiguration;
        s_sharedConfiguration = nullptr;
        configuration->release();
    }
}

Configuration::Configuration() = default;

Configuration::~Configuration() = default;

bool Configuration::init() {
    _valueDict["kumo.version"] = Value(kumoVersion());
    _valueDict["kumo.compiled_with_profiler"] = Value(false);
    _valueDict["kumo.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["kumo.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo() {
    _valueDict["gl.vendor"] = Value(glText(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glText(GL_RENDERER));
    _valueDict["gl.version"] = Value(glText(GL_VERSION));

    // Must be set before the extension checks below, which search this text; if it is null they
    // all answer false.
    _glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    _valueDict["gl.max_texture_size"] = Value(static_cast<int>(_maxTextureSize));

    glGetIntegerv(kMaxCombinedTextureImageUnits, &_maxTextureUnits);
    _valueDict["gl.max_texture_units"] = Value(static_cast<int>(_maxTextureUnits));

    // A refused query writes nothing, so the field then keeps its earlier value, 0 on the first
    // run.
    glGetIntegerv(kMaxSamplesApple, &_maxSamplesAllowed);
    _valueDict["gl.max_samples_allowed"] = Value(static_cast<int>(_maxSamplesAllowed));

    // supportsETC does not read this field; the finding is published through the dictionary.
    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);

    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);

    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);

    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);

    // No extension is looked up: GLES 2.0 accepts such sizes in its core, with limits on wrapping
    // and mipmaps.
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(true);

    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);

    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);

    // Without a vendor prefix the search matches both the OES and the APPLE form of the extension
    // name.
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);

    // A query the driver refuses (the APPLE sample count where there is no such extension)
    // leaves an error flag set, which the next caller of glGetError would take for its own.
    for (int i = 0; i < kMaxPendingErrors && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    // A name that is only part of a longer extension name also counts as found.
    return _glExtensions != nullptr && std::strstr(_glExtensions, searchName.c_str()) != nullptr;
}

Value Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    // find leaves the dictionary unchanged for an absent key, where operator[] would add an entry.
    const auto found = _valueDict.find(key);
    return found != _valueDict.end() ? found->second : defaultValue;
}

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

}  // namespace kumo
