/*
 * Maps each program to one shared state, made on the first request and held until the cache is
 * emptied or destroyed. A later build of the program refills that same state object, so nodes
 * holding it need not fetch it again.
 */
#include "kumo/graphics/GLProgramStateCache.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"

#include <new>
#include <utility>

namespace kumo {

GLProgramStateCache* GLProgramStateCache::s_instance = nullptr;

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new (std::nothrow) GLProgramStateCache();
    }
    return s_instance;
}

void GLProgramStateCache::destroyInstance() {
    GLProgramStateCache* cache = s_instance;
    // Cleared before the delete, so a getInstance call made during the releases gets a new cache,
    // not the dying one.
    s_instance = nullptr;
    delete cache;
}

GLProgramStateCache::~GLProgramStateCache() { removeAllGLProgramState(); }

void GLProgramStateCache::removeAllGLProgramState() {
    // Emptied before the releases, so a destructor that reaches back finds no stale entry.
    auto states = std::move(_glProgramStates);
    // A moved-from map has unspecified contents, hence the explicit clear.
    _glProgramStates.clear();
    for (auto& entry : states) {
        entry.second->release();
    }
}

void GLProgramStateCache::reloadGLProgramState(GLProgram* glprogram) {
    const auto found = _glProgramStates.find(glprogram);
    if (found != _glProgramStates.end()) {
        found->second->init(glprogram);
    }
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* glprogram) {
    if (glprogram == nullptr) {
        return nullptr;
    }
    const auto found = _glProgramStates.find(glprogram);
    if (found != _glProgramStates.end()) {
        return found->second;
    }
    auto* state = new (std::nothrow) GLProgramState();
    if (state == nullptr) {
        return nullptr;
    }
    if (!state->init(glprogram)) {
        state->release();
        return nullptr;
    }
    // No retain here: the reference from new passes to the map, and removeAllGLProgramState gives
    // it back.
    _glProgramStates.emplace(glprogram, state);
    return state;
}

}  // namespace kumo
