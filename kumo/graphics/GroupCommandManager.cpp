#include "kumo/graphics/GroupCommandManager.h"

#include "kumo/graphics/Renderer.h"

namespace kumo {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {
    _groupMapping.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID() {
    for (auto& [id, inUse] : _groupMapping) {
        if (!inUse) {
            inUse = true;
            return id;
        }
    }
    if (_renderer == nullptr) {
        return -1;
    }
    const int id = _renderer->createRenderQueue();
    _groupMapping[id] = true;
    return id;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    const auto entry = _groupMapping.find(groupID);
    if (entry != _groupMapping.end()) {
        entry->second = false;
    }
}

}  // namespace kumo
