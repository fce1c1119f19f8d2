#include "cli/messages.h"

#include <cstdio>

#include "crypto/exceptions.h"
#include "platform/file_access.h"

namespace tollvane::cli {

void PrintFailure(std::string_view path, std::string_view reason) {
  std::fflush(stdout);  // what the log said before stays before it
  std::fprintf(stderr, "tollvane-cli: %.*s: %.*s\n", static_cast<int>(path.size()), path.data(),
               static_cast<int>(reason.size()), reason.data());
}

void PrintMessage(std::string_view text) {
  std::fflush(stdout);
  std::fprintf(stderr, "tollvane-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

void PrintException(const std::exception& e, std::string_view path) {
  const auto* stream = dynamic_cast<const EStreamError*>(&e);
  if (stream != nullptr && !stream->FileName().empty() && stream->ErrorCode() != 0) {
    PrintFailure(stream->FileName(), ErrorText(stream->ErrorCode()));
  } else if (!path.empty()) {
    PrintFailure(path, e.what());
  } else {
    PrintMessage(e.what());
  }
}

}  // namespace tollvane::cli
