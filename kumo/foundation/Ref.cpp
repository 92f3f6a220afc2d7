#include "kumo/foundation/Ref.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/scene/nodes/ScriptSupport.h"

#include <cassert>

namespace kumo {

namespace {
// Incremented before use, so the first object gets 1. Never decremented.
std::uint32_t s_objectCount = 0;

constexpr int kScriptTypeDroppingAllObjects = 2;
}  // namespace

Ref::Ref() : _referenceCount(1), _ID(++s_objectCount), _scriptID(0), _scriptObject(nullptr) {}

Ref::~Ref() {
    // A script engine may keep a proxy for this object; it must forget it before the
    // memory goes. With no engine installed (always so here) nothing is asked.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstalledScriptEngine();
    if (engine == nullptr) {
        return;
    }
    if (_scriptID != 0 || engine->getScriptType() == kScriptTypeDroppingAllObjects) {
        engine->removeScriptObjectByObject(this);
    }
}

void Ref::retain() {
    assert(_referenceCount > 0 && "retain on a destroyed object");
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0 && "release on a destroyed object");
    if (--_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace kumo
