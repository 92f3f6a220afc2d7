#include "kumo/foundation/AutoreleasePool.h"

#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Ref.h"

#include <algorithm>
#include <utility>

namespace kumo {

namespace {
constexpr std::size_t kReservedObjects = 150;
}

AutoreleasePool::AutoreleasePool(std::string name) : _name(std::move(name)) {
    _managedObjects.reserve(kReservedObjects);
    _releasing.reserve(kReservedObjects);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    if (PoolManager::s_singleInstance != nullptr) {
        PoolManager::s_singleInstance->pop(this);
    }
}

void AutoreleasePool::addObject(Ref* object) {
    _managedObjects.push_back(object);
}

void AutoreleasePool::clear() {
    // A destructor that clears the pool again lands here; the running clear picks up
    // whatever it would have released.
    if (_isClearing) {
        return;
    }
    _isClearing = true;
    // Each round releases a batch taken out whole; anything autoreleased meanwhile
    // gathers in the (now empty) live list and makes the next round.
    while (!_managedObjects.empty()) {
        _releasing.swap(_managedObjects);
        for (Ref* object : _releasing) {
            object->release();
        }
        _releasing.clear();
    }
    _isClearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    const auto has = [object](const std::vector<Ref*>& list) {
        return std::find(list.begin(), list.end(), object) != list.end();
    };
    return has(_managedObjects) || (_isClearing && has(_releasing));
}

}  // namespace kumo
