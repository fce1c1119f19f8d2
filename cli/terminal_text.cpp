#include "cli/terminal_text.h"

#include "platform/terminal.h"

namespace tollvane::cli {

namespace {

bool NeedsEscape(unsigned char c) {
  return (c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F;
}

}  // namespace

std::string EscapeControlBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (!NeedsEscape(c)) {
      out.push_back(byte);
      continue;
    }
    out.append("\\x");
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
  return out;
}

bool IsTerminal(std::FILE* stream) {
  const auto check = [](std::FILE* s) { return tollvane::IsTerminal(s); };
  // Asked once for the standard streams, which a run may write to many times.
  if (stream == stdout) {
    static const bool terminal = check(stdout);
    return terminal;
  }
  if (stream == stderr) {
    static const bool terminal = check(stderr);
    return terminal;
  }
  return check(stream);
}

void WriteText(std::FILE* stream, std::string_view text) {
  if (IsTerminal(stream)) {
    tollvane::WriteToTerminal(stream, EscapeControlBytes(text));
  } else {
    std::fwrite(text.data(), 1, text.size(), stream);
  }
}

void PrintError(std::string_view message) {
  std::fflush(stdout);  // what the log said before stays before it on a shared terminal
  WriteText(stderr, "tollvane-cli: " + std::string(message) + "\n");
}

void PrintWarning(std::string_view message) {
  std::fflush(stdout);
  WriteText(stderr, "tollvane-cli: warning: " + std::string(message) + "\n");
}

}  // namespace tollvane::cli
