// A probe of the layers: it must not compile (see CMakeLists.txt).
#include "crypto/des.h"
#include "platform/file_access.h"
