#pragma once

namespace kumo {

/// The engine's version text, "kumo 3.2".
const char* kumoVersion();

}  // namespace kumo
