/*
 * Gives a command its type and sort order, and runs its callback when one is set.
 */
#include "kumo/graphics/CustomCommand.h"

namespace kumo {

CustomCommand::CustomCommand() : RenderCommand(Type::CUSTOM_COMMAND) {}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
}

void CustomCommand::execute() {
    if (func) {
        func();
    }
}

}  // namespace kumo
