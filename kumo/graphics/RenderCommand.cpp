/*
 * Defines the command base's virtual destructor out of line.
 */
#include "kumo/graphics/RenderCommand.h"

namespace kumo {

RenderCommand::~RenderCommand() = default;

}  // namespace kumo
