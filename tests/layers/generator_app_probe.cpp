// A probe of the layers: it must not compile (see CMakeLists.txt).
#include "app/main_form.h"
#include "generator/generation_run.h"
