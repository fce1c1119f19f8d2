// A probe of the layers: it must not compile (see CMakeLists.txt).
#include <QtWidgets/QWidget>
#include "generator/generation_run.h"
