#include "platform/core_dumps.h"

namespace tollvane {

void DisableCoreDumps() {}

}  // namespace tollvane
