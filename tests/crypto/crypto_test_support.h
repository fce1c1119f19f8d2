// What the cipher tests share: the message of a raised exception.
#pragma once

#include <string>

namespace tollvane::testing {

// The message of an exception of type E raised by `action`.
template <class E, class F>
std::string MessageOf(F action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

}  // namespace tollvane::testing
