/*
 * Passes a run's log to a stream as it comes and keeps only the last two bytes of it. Append and
 * AddLine both end in Write, and Finish gives the first error after a last flush.
 */
#include "cli/stream_log.h"

#include <cerrno>

#include "cli/terminal_text.h"
#include "platform/terminal.h"

namespace tollvane::cli {

namespace {

// 0, or the errno of a write that did not take all of `bytes`.
int WriteBytes(std::FILE* out, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() ? 0 : errno;
}

}  // namespace

TStreamGenerationLog::TStreamGenerationLog(std::FILE* out)
    : out_(out), escape_(out != nullptr && IsTerminal(out)) {}

void TStreamGenerationLog::Write(std::string_view text) {
  if (text.empty()) return;
  if (out_ != nullptr) {
    BeforeText(out_);
    const int error =
        escape_ ? WriteToTerminal(out_, EscapeControlBytes(text)) : WriteBytes(out_, text);
    // Later writes are still tried, but the first error is the one kept.
    if (error != 0 && error_ == 0) error_ = error;
    AfterText(out_, text);
  }
  // Done without a stream too, for AddLine: after a tail of CR LF, writing "a" leaves LF and "a".
  tail_.append(text.substr(text.size() - std::min<std::size_t>(2, text.size())));
  if (tail_.size() > 2) tail_.erase(0, tail_.size() - 2);
}

int TStreamGenerationLog::Finish() {
  // Buffered bytes may fail only at the flush; where the stream's error flag is set but errno is
  // 0, EIO stands for the reason.
  if (out_ != nullptr && (std::fflush(out_) != 0 || std::ferror(out_)) && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  return error_;
}

void TStreamGenerationLog::Append(std::string_view message) { Write(message); }

void TStreamGenerationLog::AddLine(std::string_view line) { Write(AddLineSuffix(tail_, line)); }

}  // namespace tollvane::cli
