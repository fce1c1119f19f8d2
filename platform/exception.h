// The base of every exception the system raises on purpose, here in the lowest
// layer so that every layer above, the window included, can catch it.
#pragma once

#include <stdexcept>
#include <string>

namespace tollvane {

// Carries a message text, shown to the user as it stands.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

}  // namespace tollvane
