// A probe of the layers: it must not compile (see CMakeLists.txt).
#include "cli/commands.h"
#include "generator/generation_run.h"
