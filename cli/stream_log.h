// A run's log written out as it grows, so that a long run holds none of it:
// the bytes on `out` are exactly the text the window's log would hold after
// the same run into an empty log. With no stream, it only keeps track of the
// end of the text, which is all `AddLine` looks at. On a terminal the control
// bytes of the log are shown escaped (terminal_text.h).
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

 private:
  void Write(std::string_view text);

  std::FILE* out_;
  bool escape_;       // `out_` is a terminal
  std::string tail_;  // the last two bytes written: all AddLine looks at
};

}  // namespace tollvane::cli
