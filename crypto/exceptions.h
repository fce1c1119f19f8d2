// The exception classes of the cipher and stream routines.
//
// Every failure of a cipher file routine is raised as one of these; nothing in
// crypto/ catches them. `Message()` is the text shown to the user as it
// stands. Their base, Exception, is in platform/exception.h.
#pragma once

#include <string>

#include "platform/exception.h"

namespace tollvane {

// A cipher routine met input it cannot handle ("Invalid file format").
class ECipherException : public Exception {
 public:
  using Exception::Exception;
};

// A stream could not be opened, read or written. `ErrorCode()` is the
// system's error number behind it (errno), 0 where there is none; the message
// stays the one the user sees.
class EStreamError : public Exception {
 public:
  explicit EStreamError(const std::string& message, int errorCode = 0,
                        const std::string& fileName = "")
      : Exception(message), errorCode_(errorCode), fileName_(fileName) {}
  int ErrorCode() const { return errorCode_; }
  const std::string& FileName() const { return fileName_; }  // the file concerned, if known

 private:
  int errorCode_;
  std::string fileName_;
};

// "Cannot open file %s": an input file could not be opened.
class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(const std::string& fileName, int errorCode = 0)
      : EStreamError("Cannot open file " + fileName, errorCode, fileName) {}
};

// "Cannot create file %s": an output file could not be created.
class EFCreateError : public EStreamError {
 public:
  explicit EFCreateError(const std::string& fileName, int errorCode = 0)
      : EStreamError("Cannot create file " + fileName, errorCode, fileName) {}
};

}  // namespace tollvane
