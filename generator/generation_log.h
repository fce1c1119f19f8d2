// The run's log: a text of 8-bit characters whose lines end in CR LF.
//
// `Append` joins a message to the end of the whole text, unchanged.
// `AddLine` adds a new last line: when the text is empty or ends in CR LF it
// becomes text + line + CR LF, otherwise text + CR LF + line. The window's log
// box and the command line's string log both follow these two rules exactly.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

class TGenerationLog {
 public:
  virtual ~TGenerationLog() = default;
  virtual void Append(std::string_view message) = 0;
  virtual void AddLine(std::string_view line) = 0;
};

// "Line parse error on line:" N " >>> " detail CR LF: how the run logs a
// line of the list that it rejects or could not write.
std::string ParseErrorMessage(int lineNumber, std::string_view detail);

// The text that `AddLine` joins to a log whose text is `text`.
std::string AddLineSuffix(std::string_view text, std::string_view line);

// A log held in a string, for tests and the command line.
class TStringGenerationLog final : public TGenerationLog {
 public:
  void Append(std::string_view message) override { text_.append(message); }
  void AddLine(std::string_view line) override { text_.append(AddLineSuffix(text_, line)); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tollvane
