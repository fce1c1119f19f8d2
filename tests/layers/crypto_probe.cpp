// A probe of the layers: it must not compile (see CMakeLists.txt).
#include "crypto/device_file.h"
#include "crypto/stream.h"
#include "generator/generation_run.h"
