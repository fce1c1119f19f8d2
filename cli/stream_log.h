// A run's log written out as it grows, so that a long run holds none of it:
// the bytes on `out` are exactly the text the window's log would hold after
// the same run into an empty log. With no stream, it only keeps track of the
// end of the text, which is all `AddLine` looks at. On a terminal the control
// bytes of the log are shown escaped (terminal_text.h). A write that fails (a
// reader gone from the pipe, a full disk) does not stop the run: the log
// remembers why, and the command says so at the end.
#pragma once

#include <cstdio>
#include <string>

#include "generator/generation_log.h"

namespace tollvane::cli {

class TStreamGenerationLog final : public TGenerationLog {
 public:
  explicit TStreamGenerationLog(std::FILE* out);
  void Append(std::string_view message) override;
  void AddLine(std::string_view line) override;

  // Flushes the stream. 0, or the system's error number of the first write
  // that failed (EPIPE once the reader has gone).
  int Finish();

 private:
  void Write(std::string_view text);

  std::FILE* out_;
  bool escape_;       // `out_` is a terminal
  int error_ = 0;     // of the first write that failed
  std::string tail_;  // the last two bytes written: all AddLine looks at
};

}  // namespace tollvane::cli
