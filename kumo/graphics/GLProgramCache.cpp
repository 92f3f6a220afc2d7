/*
 * Keeps one shared set of built-in shader programs, built from a fixed table and looked up by
 * name. If no GL context is current when the set is loaded, the programs are stored unbuilt and
 * the cache remembers that it is waiting. The next getInstance or buildWaitingPrograms call tries
 * again and compiles into the same objects, so pointers already handed out become usable. Program
 * states made in the meantime are then reloaded, because the tables they took were empty.
 */
#include "kumo/graphics/GLProgramCache.h"

#include "kumo/foundation/Log.h"
#include "kumo/graphics/BuiltinShaders.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramStateCache.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/platform/GLES.h"

#include <new>
#include <vector>

namespace kumo {
namespace {

// One table row: the cache key and the two stage sources. The sources are held by address, so the
// table can be initialised before the strings in the other translation unit, which are read only
// when a program is built. Several rows share a stage.
struct BuiltinProgram {
    const char* name;
    const char* const* vertex;
    const char* const* fragment;
};

// Indexed by the built-in type.
const BuiltinProgram kBuiltinPrograms[GLProgramCache::BUILTIN_PROGRAM_COUNT] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &shaders::positionTextureColor_vert,
     &shaders::positionTextureColor_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
     &shaders::positionTextureColor_noMVP_vert, &shaders::positionTextureColor_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &shaders::positionTextureColor_vert,
     &shaders::positionTextureColorAlphaTest_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
     &shaders::positionTextureColor_noMVP_vert, &shaders::positionTextureColorAlphaTest_frag},
    {GLProgram::SHADER_NAME_POSITION_COLOR, &shaders::positionColor_vert,
     &shaders::positionColor_frag},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &shaders::positionTextureColor_noMVP_vert,
     &shaders::positionColor_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, &shaders::positionTexture_vert,
     &shaders::positionTexture_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &shaders::positionTexture_vert,
     &shaders::positionTexture_uColor_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &shaders::positionTextureColor_vert,
     &shaders::positionTextureA8Color_frag},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, &shaders::position_uColor_vert,
     &shaders::positionColor_frag},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
     &shaders::positionColorLengthTexture_vert, &shaders::positionColorLengthTexture_frag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &shaders::positionTextureColor_vert,
     &shaders::labelDistanceFieldNormal_frag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &shaders::positionTextureColor_vert,
     &shaders::labelDistanceFieldGlow_frag},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, &shaders::positionTextureColor_vert,
     &shaders::labelNormal_frag},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, &shaders::positionTextureColor_vert,
     &shaders::labelOutline_frag},
    {GLProgram::SHADER_NAME_3D_POSITION, &shaders::position3D_vert, &shaders::color3D_frag},
    {GLProgram::SHADER_NAME_3D_POSITION_TEXTURE, &shaders::position3D_vert,
     &shaders::colorTexture3D_frag},
    {GLProgram::SHADER_NAME_3D_SKIN_POSITION_TEXTURE, &shaders::skinPosition3D_vert,
     &shaders::colorTexture3D_frag},
};

// Row numbers in kBuiltinPrograms, counted from 0. Inserting or moving a row above them means
// changing these too, or the extra attribute bindings go to the wrong program.
constexpr int kTypePositionUColor = 9;
constexpr int kTypePositionLengthTextureColor = 10;

}  // namespace

GLProgramCache* GLProgramCache::s_sharedGLProgramCache = nullptr;

// Loads the programs on first use and, while the cache is waiting for a context, tries again on
// each call. Returns null only when the cache itself cannot be allocated.
GLProgramCache* GLProgramCache::getInstance() {
    if (s_sharedGLProgramCache == nullptr) {
        s_sharedGLProgramCache = new (std::nothrow) GLProgramCache();
        if (s_sharedGLProgramCache == nullptr) {
            return nullptr;
        }
        s_sharedGLProgramCache->loadDefaultGLPrograms();
    } else if (s_sharedGLProgramCache->_waitingForContext) {
        s_sharedGLProgramCache->loadDefaultGLPrograms();
    }
    return s_sharedGLProgramCache;
}

// Unlike getInstance, this never creates the cache, so it does nothing when there is none or when
// nothing is waiting.
void GLProgramCache::buildWaitingPrograms() {
    if (s_sharedGLProgramCache != nullptr && s_sharedGLProgramCache->_waitingForContext) {
        s_sharedGLProgramCache->loadDefaultGLPrograms();
    }
}

void GLProgramCache::destroyInstance() {
    if (s_sharedGLProgramCache != nullptr) {
        GLProgramCache* cache = s_sharedGLProgramCache;
        // Cleared before the release, so the shared pointer never refers to an object being
        // destroyed. A later getInstance starts a new cache.
        s_sharedGLProgramCache = nullptr;
        cache->release();
    }
}

GLProgramCache::GLProgramCache() { _programs.max_load_factor(1.0f); }

// Gives up the cache's own reference to each program; one retained elsewhere lives on.
GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) {
        entry.second->release();
    }
    _programs.clear();
}

const char* GLProgramCache::builtinProgramName(int type) {
    if (type < 0 || type >= BUILTIN_PROGRAM_COUNT) {
        return nullptr;
    }
    return kBuiltinPrograms[type].name;
}

// Can be run repeatedly: built programs are skipped, missing ones are created and unbuilt ones are
// compiled. The context is checked once for the whole pass.
void GLProgramCache::loadDefaultGLPrograms() {
    // Without a current context nothing can be compiled: the programs are stored unbuilt and
    // built in place later, so whoever takes one (or its state) now draws with it afterwards.
    const bool canBuild = GL::contextIsCurrent();
    // Programs that were stored before this pass and became usable during it.
    std::vector<GLProgram*> builtInPlace;
    for (int type = 0; type < BUILTIN_PROGRAM_COUNT; ++type) {
        const char* name = kBuiltinPrograms[type].name;
        const auto stored = _programs.find(name);
        const bool wasStored = stored != _programs.end();
        GLProgram* program = nullptr;
        if (wasStored) {
            program = stored->second;
            // Built already: an insert never replaces an entry.
            if (program->getProgram() != 0) {
                continue;
            }
        } else {
            // The reference from new belongs to the cache and is given up in its destructor, so
            // there is no autorelease here.
            program = new (std::nothrow) GLProgram();
            if (program == nullptr) {
                kumo::log("ERROR: No memory for the shader program %s", name);
                continue;
            }
            _programs.emplace(name, program);
        }
        if (!canBuild) {
            continue;
        }
        // A broken program would draw nothing, or garbage, and never say why.
        if (!loadDefaultGLProgram(program, type)) {
            kumo::log("ERROR: The shader program %s does not build on this GL; it is left out", name);
            // The entry goes before the reference does, so the map never holds a released pointer.
            // Lookups of this name then return null.
            _programs.erase(name);
            program->release();
            continue;
        }
        // A program created in this same pass has not been handed out yet, so no state can have
        // been made from it.
        if (wasStored) {
            builtInPlace.push_back(program);
        }
    }
    // Set before the states are reloaded, so a getInstance call made during the reload would not
    // start another pass. A program that failed to build does not keep the cache waiting.
    _waitingForContext = !canBuild;
    // A state made while its program was unbuilt has empty uniform and attribute tables.
    if (!builtInPlace.empty()) {
        if (GLProgramStateCache* states = GLProgramStateCache::getInstance()) {
            for (GLProgram* program : builtInPlace) {
                states->reloadGLProgramState(program);
            }
        }
    }
}

// Follows the order GL needs: compile, bind the extra attributes, link, then look up uniforms. On
// false the program may still hold GL objects, which its destructor deletes.
bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    if (program == nullptr || type < 0 || type >= BUILTIN_PROGRAM_COUNT) {
        return false;
    }
    const BuiltinProgram& builtin = kBuiltinPrograms[type];
    if (!program->initWithByteArrays(*builtin.vertex, *builtin.fragment)) {
        return false;
    }
    if (type == kTypePositionUColor) {
        // This name is not among those link binds itself, so without the call the linker would be
        // free to choose the location.
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    } else if (type == kTypePositionLengthTextureColor) {
        // The draw node feeds its texture coordinates at the predefined location, but this
        // program's attribute has its own name, which the link would place anywhere.
        program->bindAttribLocation("a_texcoord", GLProgram::VERTEX_ATTRIB_TEX_COORD);
    }
    if (!program->link()) {
        return false;
    }
    // Locations exist only after the link. This also leaves the program current, so a full load
    // changes the current GL program.
    program->updateUniforms();
    return true;
}

// The pointer is borrowed, so retain it to keep it beyond the cache's life. While the cache is
// waiting for a context, the program returned may be unbuilt.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    const auto found = _programs.find(key);
    return found != _programs.end() ? found->second : nullptr;
}

}  // namespace kumo
