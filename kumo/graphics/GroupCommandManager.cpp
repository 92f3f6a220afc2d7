/*
 * Recycles render-queue ids through a stack of free ones, with a map marking which are in use.
 */
#include "kumo/graphics/GroupCommandManager.h"

#include "kumo/graphics/Renderer.h"

namespace kumo {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {
    _groupMapping.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID() {
    // Checked before the renderer, so freed ids can be handed out even after detachRenderer.
    if (!_freeIDs.empty()) {
        const int id = _freeIDs.back();
        _freeIDs.pop_back();
        _groupMapping[id] = true;
        return id;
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
    // A second release must not push the id twice, or two commands would share one queue.
    if (entry != _groupMapping.end() && entry->second) {
        entry->second = false;
        _freeIDs.push_back(groupID);
    }
}

}  // namespace kumo
