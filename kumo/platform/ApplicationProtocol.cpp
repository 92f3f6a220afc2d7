/*
 * Tears down two shared managers last, after the derived application's own destructor has run.
 */
#include "kumo/platform/ApplicationProtocol.h"

#include "kumo/foundation/PoolManager.h"
#include "kumo/scene/nodes/ScriptSupport.h"

namespace kumo {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

}  // namespace kumo
