// A run's log written out as it grows, so that a long run holds none of it:
// the bytes on `out` are exactly the text the window's log would hold after
// the same run into an empty log. With `problems` set, every message that is
// not the block-format total line is also written there.
#pragma once

#include <cstdio>
#include <string>

#include "generator/generation_log.h"

namespace tollvane::cli {

class TStreamGenerationLog final : public TGenerationLog {
 public:
  TStreamGenerationLog(std::FILE* out, std::FILE* problems) : out_(out), problems_(problems) {}
  void Append(std::string_view message) override;
  void AddLine(std::string_view line) override;

 private:
  void Write(std::string_view text);

  std::FILE* out_;
  std::FILE* problems_;
  std::string tail_;  // the last two bytes written: all AddLine looks at
};

}  // namespace tollvane::cli
