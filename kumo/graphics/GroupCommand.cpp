/*
 * Ties a render-queue id to a command's lifetime: taken in the constructor, swapped in init, given
 * back in the destructor. The retained manager keeps that possible after the renderer is gone.
 */
#include "kumo/graphics/GroupCommand.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/GroupCommandManager.h"
#include "kumo/graphics/Renderer.h"

namespace kumo {
namespace {

GroupCommandManager* directorsGroupCommandManager() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    return renderer != nullptr ? renderer->getGroupCommandManager() : nullptr;
}

}  // namespace

GroupCommand::GroupCommand() : GroupCommand(directorsGroupCommandManager()) {}

GroupCommand::GroupCommand(GroupCommandManager* manager)
    : RenderCommand(Type::GROUP_COMMAND), _manager(manager) {
    if (_manager != nullptr) {
        _manager->retain();
        _renderQueueID = _manager->getGroupID();
    }
}

GroupCommand::~GroupCommand() {
    if (_manager != nullptr) {
        // The id goes back first, as release may destroy the manager.
        _manager->releaseGroupID(_renderQueueID);
        _manager->release();
    }
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    if (_manager != nullptr) {
        // Free ids are reused last in, first out, so a command holding 3 gets 3 again.
        _manager->releaseGroupID(_renderQueueID);
        _renderQueueID = _manager->getGroupID();
    }
}

}  // namespace kumo
