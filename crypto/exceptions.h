// The exception classes of the cipher and stream routines.
//
// Every failure of a cipher file routine is raised as one of these; nothing in
// crypto/ catches them. `Message()` is the text shown to the user as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace tollvane {

// Base of every exception the system raises on purpose; carries a message text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A cipher routine met input it cannot handle ("Invalid file format").
class ECipherException : public Exception {
 public:
  using Exception::Exception;
};

// A stream could not be opened, read or written.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// "Cannot open file %s": an input file could not be opened.
class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(const std::string& fileName)
      : EStreamError("Cannot open file " + fileName) {}
};

// "Cannot create file %s": an output file could not be created.
class EFCreateError : public EStreamError {
 public:
  explicit EFCreateError(const std::string& fileName)
      : EStreamError("Cannot create file " + fileName) {}
};

}  // namespace tollvane
