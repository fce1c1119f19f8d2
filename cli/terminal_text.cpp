#include "cli/terminal_text.h"

#include "generator/utf8.h"
#include "platform/terminal.h"

namespace tollvane::cli {

namespace {

// C0 controls but CR, LF and TAB; DEL; C1 controls (U+0080 to U+009F, or a
// byte 0x80 to 0x9F that stands for itself).
bool NeedsEscape(char32_t c) {
  return (c < 0x20 && c != '\r' && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F);
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    out.append("\\x");
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
}

}  // namespace

std::string EscapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t length = Utf8SequenceAt(text, i, c);
    // A byte outside any valid sequence stands for itself (Latin-1, say).
    if (length == 0) c = static_cast<unsigned char>(text[i]), length = 1;
    const std::string_view bytes = text.substr(i, length);
    if (NeedsEscape(c)) {
      AppendEscaped(out, bytes);
    } else {
      out.append(bytes);
    }
    i += length;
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

namespace {

TPassingLine* passingLine = nullptr;

}  // namespace

void SetPassingLine(TPassingLine* line) { passingLine = line; }

bool SharesPassingLine(std::FILE* stream) {
  if (passingLine == nullptr) return false;
  if (stream == stderr) return true;
  // Asked once: the log may write many times.
  if (stream != stdout) return false;
  static const bool shared =
      IsTerminal(stdout) && IsTerminal(stderr) && tollvane::SameTerminal(stdout, stderr);
  return shared;
}

void BeforeText(std::FILE* stream) {
  if (SharesPassingLine(stream)) passingLine->MakeWay();
}

void AfterText(std::FILE* stream, std::string_view text) {
  if (!text.empty() && SharesPassingLine(stream)) passingLine->TextWritten(text.back() == '\n');
}

void WriteText(std::FILE* stream, std::string_view text) {
  BeforeText(stream);
  if (IsTerminal(stream)) {
    tollvane::WriteToTerminal(stream, EscapeControlBytes(text));
  } else {
    std::fwrite(text.data(), 1, text.size(), stream);
  }
  AfterText(stream, text);
}

void PrintError(std::string_view message) {
  BeforeText(stderr);   // erased before the log's last words come out
  std::fflush(stdout);  // what the log said before stays before it on a shared terminal
  WriteText(stderr, "tollvane-cli: " + std::string(message) + "\n");
}

void PrintWarning(std::string_view message) {
  BeforeText(stderr);
  std::fflush(stdout);
  WriteText(stderr, "tollvane-cli: warning: " + std::string(message) + "\n");
}

}  // namespace tollvane::cli
