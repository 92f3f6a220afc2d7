#pragma once
// A render command that runs a function: colour layers, draw nodes and other nodes that
// issue their own GL calls.

#include "kumo/graphics/RenderCommand.h"

#include <functional>

namespace kumo {

class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalOrder);

    /// Runs `func`; a command without one does nothing.
    void execute();

    /// Set by the node each frame, typically its own drawing bound to this frame's transform.
    std::function<void()> func;
};

}  // namespace kumo
