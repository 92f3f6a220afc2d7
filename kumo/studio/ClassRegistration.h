#pragma once

namespace kumo {
class ObjectFactory;
}

namespace studio {

/// Registers every class a studio file may name: the thirteen widgets, their property
/// readers and the base reader, and the four components. The class registry calls it once,
/// as it is made, so the names are there before any lookup and the linker keeps every
/// class the registry hands out.
void registerStudioClasses(kumo::ObjectFactory& factory);

}  // namespace studio
