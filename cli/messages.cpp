/*
 * Reduces an exception to a path and a reason and prints them as one line on standard error, with
 * the path left out where none is known.
 */
#include "cli/messages.h"

#include <string>

#include "cli/terminal_text.h"
#include "crypto/exceptions.h"
#include "platform/file_access.h"

namespace tollvane::cli {

void PrintFailure(std::string_view path, std::string_view reason) {
  PrintError(std::string(path) + ": " + std::string(reason));
}

void PrintException(const std::exception& e, std::string_view path) {
  const TFailure failure = FailureOf(e, path);
  if (!failure.Path.empty()) {
    PrintFailure(failure.Path, failure.Reason);
  } else {
    PrintError(failure.Reason);
  }
}

TFailure FailureOf(const std::exception& e, std::string_view path) {
  const auto* stream = dynamic_cast<const EStreamError*>(&e);
  // A stream error with no file name falls through to the last return, so it is reported under the
  // caller's `path`.
  if (stream != nullptr && !stream->FileName().empty()) {
    return {stream->FileName(),
            stream->ErrorCode() != 0 ? ErrorText(stream->ErrorCode()) : stream->what()};
  }
  return {std::string(path), e.what()};
}

}  // namespace tollvane::cli
