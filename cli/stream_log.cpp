#include "cli/stream_log.h"

#include "cli/terminal_text.h"
#include "platform/terminal.h"

namespace tollvane::cli {

TStreamGenerationLog::TStreamGenerationLog(std::FILE* out)
    : out_(out), escape_(out != nullptr && IsTerminal(out)) {}

void TStreamGenerationLog::Write(std::string_view text) {
  if (text.empty()) return;
  if (escape_) {
    WriteToTerminal(out_, EscapeControlBytes(text));
  } else if (out_ != nullptr) {
    std::fwrite(text.data(), 1, text.size(), out_);
  }
  tail_.append(text.substr(text.size() - std::min<std::size_t>(2, text.size())));
  if (tail_.size() > 2) tail_.erase(0, tail_.size() - 2);
}

void TStreamGenerationLog::Append(std::string_view message) { Write(message); }

void TStreamGenerationLog::AddLine(std::string_view line) { Write(AddLineSuffix(tail_, line)); }

}  // namespace tollvane::cli
