#include "kumo/foundation/Types.h"

namespace kumo {

const std::string EMPTY_STRING;

}  // namespace kumo
