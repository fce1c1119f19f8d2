// The progress line of a long run on standard error: how far through its
// input the run has come, what it made of it so far, how fast and how much
// longer, such as
//   "37% of the list read, 1,230 files written, 3 rejected, 850 lines/s, 0:12 left"
//   "1,234 lines of the list read, 1,230 files written, 3 rejected, 850 lines/s"
// (the second where the input's size cannot be told: a pipe), or of the
// reading alone, as import reads its CSV before it takes its rows:
//   "52% of the CSV read, 12,000 lines/s, 0:03 left"
//   "52% of the CSV's rows read, 6,000 rows taken, 2 refused, 40,000 rows/s, 0:01 left"
//
// It shows only once the run has lasted a second, and is redrawn at most ten
// times a second (TProgressPace): a CR, the text, and spaces over what is left
// of a longer one before; it is cut to the terminal's width, so that it never
// wraps. It is erased (a CR, spaces over it, a CR) before any other text comes
// to standard error, or to standard output where that is the same terminal
// (TPassingLine, terminal_text.h), and at the end; while such a text has not
// ended its line, it is not drawn. The same bytes go to a pipe or a file when
// the line is forced there (--progress). Its words are the program's own, and
// it is written escaped like every text of tollvane-cli on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/terminal_text.h"
#include "generator/progress_pace.h"

namespace tollvane::cli {

// What the line says of a run's input and its outcome.
struct TProgressWords {
  const char* Input;                // "the list"
  const char* Unit;                 // "line", which the rate counts ("lines/s")
  const char* TakenOne = nullptr;   // "file written"; none: no counts of the outcome
  const char* TakenMany = nullptr;  // "files written"
  const char* Rejected = nullptr;   // "rejected"
};

// How far the run has come.
struct TProgressFigures {
  std::uint64_t BytesRead = 0;  // of the input
  std::uint64_t Size = 0;       // the input's size; 0 where it cannot be told
  std::uint64_t Units = 0;      // lines (rows) read
  std::uint64_t Taken = 0;      // files written, rows taken
  std::uint64_t Rejected = 0;
};

// --progress and --no-progress as given.
enum TProgressChoice { pcAuto, pcForced, pcOff };

// Whether a command shows the line: forced, or by default where standard
// error is a terminal and the command is not `quiet` (-q, --json).
bool ShowsProgress(TProgressChoice choice, bool quiet);

class TProgressLine final : public TPassingLine {
 public:
  using TClock = TProgressPace::TClock;

  // A line of `words` on standard error when `shown`; none otherwise. The
  // run's time counts from here.
  TProgressLine(bool shown, TProgressWords words);
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // The run has come this far: drawn where it is due.
  void Report(const TProgressFigures& figures);
  // The run turns to another part of its work, told in `words`: the rate and
  // the time left count from here (the line stays, if it is shown).
  void Restart(TProgressWords words);
  // Erased for good: the run is over.
  void End();

  // The text of `figures` after `elapsed` of the run.
  static std::string Text(const TProgressWords& words, const TProgressFigures& figures,
                          TClock::duration elapsed);

  void MakeWay() override;
  void TextWritten(bool endsLine) override;

 private:
  void Draw(std::string text);

  bool shown_;
  TProgressWords words_;
  TClock::time_point start_;
  TClock::time_point partStart_;  // of the part of the run the words tell
  TProgressPace pace_;
  std::size_t drawn_ = 0;  // the length of the line on the screen; 0: none
  bool atLineStart_ = true;
};

}  // namespace tollvane::cli
