/*
 * Builds the log's strings without touching a log; the caller joins what comes back to its own
 * text.
 */
#include "generator/generation_log.h"

namespace tollvane {

std::string ParseErrorMessage(int lineNumber, std::string_view detail) {
  std::string message = "Line parse error on line:";
  message.append(std::to_string(lineNumber));
  message.append(" >>> ");
  message.append(detail);
  message.append("\r\n");
  return message;
}

std::string AddLineSuffix(std::string_view text, std::string_view line) {
  std::string suffix;
  // A text ending in a lone LF takes the other branch.
  if (text.empty() || text.ends_with("\r\n")) {
    suffix.append(line);
    suffix.append("\r\n");
  } else {
    suffix.append("\r\n");
    suffix.append(line);
  }
  return suffix;
}

}  // namespace tollvane
