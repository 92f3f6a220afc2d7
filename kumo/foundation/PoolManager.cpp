#include "kumo/foundation/PoolManager.h"

#include "kumo/foundation/AutoreleasePool.h"

#include <algorithm>
#include <cassert>

namespace kumo {

PoolManager* PoolManager::s_singleInstance = nullptr;

namespace {
constexpr std::size_t kReservedPools = 10;
}

PoolManager* PoolManager::getInstance() {
    if (s_singleInstance == nullptr) {
        // Published before the first pool is made: its constructor pushes itself here.
        s_singleInstance = new PoolManager();
        new AutoreleasePool("kumo autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance() {
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager() {
    _releasePoolStack.reserve(kReservedPools);
}

PoolManager::~PoolManager() {
    // Each pool's destructor clears it and takes it off the stack.
    while (!_releasePoolStack.empty()) {
        delete _releasePoolStack.back();
    }
}

AutoreleasePool* PoolManager::getCurrentPool() const {
    assert(!_releasePoolStack.empty() && "no autorelease pool");
    return _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(const Ref* object) const {
    return std::any_of(_releasePoolStack.begin(), _releasePoolStack.end(),
                       [object](const AutoreleasePool* pool) { return pool->contains(object); });
}

void PoolManager::push(AutoreleasePool* pool) {
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop(AutoreleasePool* pool) {
    // Pools end in the reverse order of their making, so this is the top; a pool
    // ended out of order is still the one removed, never a live neighbour.
    auto it = std::find(_releasePoolStack.rbegin(), _releasePoolStack.rend(), pool);
    if (it != _releasePoolStack.rend()) {
        _releasePoolStack.erase(std::next(it).base());
    }
}

}  // namespace kumo
