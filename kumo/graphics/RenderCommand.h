#pragma once
// The unit of drawing work a node hands to the renderer each frame.

#include <cstdint>

namespace kumo {

/// A node's request to draw, queued with Renderer::addCommand while the scene is visited.
/// The renderer reads only the kind and the global order; the derived commands carry the
/// rest. Commands are members of their nodes and must live until the frame is drawn.
class RenderCommand {
public:
    enum class Type : std::uint32_t {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
    };

    RenderCommand() = default;
    virtual ~RenderCommand();

    Type getType() const { return _type; }
    /// The sort key inside a render queue: below 0 before, 0 in arrival order, above 0 after.
    float getGlobalOrder() const { return _globalOrder; }

protected:
    explicit RenderCommand(Type type) : _type(type) {}

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
};

}  // namespace kumo
