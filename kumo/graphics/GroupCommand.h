#pragma once
// A render command that stands for a whole nested queue.

#include "kumo/graphics/RenderCommand.h"

namespace kumo {

class GroupCommandManager;

/// Holds one render-queue id from construction to destruction. A node that draws its
/// children inside a group queues this command, calls Renderer::pushGroup with the id, lets
/// the children queue their commands and calls Renderer::popGroup; the renderer then draws
/// the nested queue where this command stands.
class GroupCommand : public RenderCommand {
public:
    /// Takes its id from the director's renderer.
    GroupCommand();
    /// Takes its id from `manager` (a renderer's group-command manager).
    explicit GroupCommand(GroupCommandManager* manager);
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    /// Stores the order, gives the id back and takes the first free one again.
    void init(float globalOrder);

    /// -1 only when there was no renderer to take an id from.
    int getRenderQueueID() const { return _renderQueueID; }

private:
    GroupCommandManager* _manager = nullptr;
    int _renderQueueID = -1;
};

}  // namespace kumo
