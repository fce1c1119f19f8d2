// On Windows a hidden file is written and closed before its move: nothing
// tells a live one from one left behind, so none is removed.
#include "platform/left_temporaries.h"

namespace tollvane {

int RemoveLeftTemporaries(const std::string&, const timespec&, int& removed) {
  removed = 0;
  return 0;
}

}  // namespace tollvane
