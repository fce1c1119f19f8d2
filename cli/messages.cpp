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
  const auto* stream = dynamic_cast<const EStreamError*>(&e);
  if (stream != nullptr && !stream->FileName().empty()) {
    PrintFailure(stream->FileName(),
                 stream->ErrorCode() != 0 ? ErrorText(stream->ErrorCode()) : stream->what());
  } else if (!path.empty()) {
    PrintFailure(path, e.what());
  } else {
    PrintError(e.what());
  }
}

}  // namespace tollvane::cli
