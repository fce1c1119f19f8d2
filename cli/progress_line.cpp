/*
 * Keeps one status line on standard error up to date while a run works. Report decides whether a
 * redraw is due, Text builds the words from the figures, and Draw overwrites the old line in
 * place. Other writers reach the object through the pointer set by SetPassingLine: BeforeText has
 * MakeWay erase the line, and AfterText tells TextWritten whether the text ended its line. End has
 * to run before the object dies, which the destructor sees to.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "cli/messages.h"
#include "generator/run_outcomes.h"
#include "platform/terminal.h"

namespace tollvane::cli {

namespace {

using namespace std::chrono_literals;

// A run shows its line once it has lasted this long, and redraws it at most
// this often.
constexpr auto kQuietStart = 1s;
constexpr auto kRedrawInterval = 100ms;
// The width of the line where the terminal's cannot be told (a pipe).
constexpr std::size_t kDefaultColumns = 80;

// 75 seconds as "1:15", an hour and more as "1:02:03".
std::string Clock(std::uint64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02u:%02u",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  }
  return text;
}

}  // namespace

bool ShowsProgress(TProgressChoice choice, bool quiet) {
  // An explicit choice wins over `quiet` and over the kind of stream.
  if (choice != pcAuto) return choice == pcForced;
  return !quiet && IsTerminal(stderr);
}

TProgressLine::TProgressLine(bool shown, TProgressWords words)
    : shown_(shown),
      words_(words),
      start_(TClock::now()),
      partStart_(start_),
      pace_(kRedrawInterval) {
  if (shown_) SetPassingLine(this);
}

TProgressLine::~TProgressLine() { End(); }

std::string TProgressLine::Text(const TProgressWords& words, const TProgressFigures& figures,
                                TClock::duration elapsed) {
  std::string text;
  if (figures.Size != 0) {
    // Capped at 100% for an input that yields more bytes than its size said; the division rounds
    // down, so 999 of 1,000 bytes give 99%.
    text = std::to_string(std::min<std::uint64_t>(figures.BytesRead, figures.Size) * 100 /
                          figures.Size) +
           "% of " + words.Input + " read";
  } else {
    text = Grouped(figures.Units) + " " + words.Unit + (figures.Units == 1 ? "" : "s") + " of " +
           words.Input + " read";
  }
  if (words.TakenOne != nullptr) {
    text += ", " + Grouped(figures.Taken) + " " +
            (figures.Taken == 1 ? words.TakenOne : words.TakenMany) + ", " +
            Grouped(figures.Rejected) + " " + words.Rejected;
  }
  const auto milliseconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  // No rate without time: the division below would be by zero.
  if (milliseconds == 0) return text;
  text += ", " + Grouped(figures.Units * 1000 / milliseconds) + " " + words.Unit + "s/s";
  if (figures.Size != 0 && figures.BytesRead > 0 && figures.BytesRead <= figures.Size) {
    // The rest at the pace so far: 250 of 1,000 bytes in 3,000 ms leave 750 * 3,000 / 250 / 1,000
    // = 9 s, shown as "0:09".
    const double left = static_cast<double>(figures.Size - figures.BytesRead) *
                        static_cast<double>(milliseconds) / static_cast<double>(figures.BytesRead) /
                        1000.0;
    text += ", " + Clock(static_cast<std::uint64_t>(left + 0.5)) + " left";
  }
  return text;
}

void TProgressLine::Report(const TProgressFigures& figures) {
  if (!shown_ || !atLineStart_) return;
  const TClock::time_point now = TClock::now();
  // The quiet start counts from start_, so Restart does not hide the line for another second; the
  // rate counts from partStart_.
  if (now - start_ < kQuietStart || !pace_.Due(now)) return;
  Draw(Text(words_, figures, now - partStart_));
}

void TProgressLine::Restart(TProgressWords words) {
  words_ = words;
  partStart_ = TClock::now();
}

void TProgressLine::Draw(std::string text) {
  // What standard output holds back comes first, where it shares the screen.
  if (SharesPassingLine(stdout)) std::fflush(stdout);
  const int columns = IsTerminal(stderr) ? TerminalColumns(stderr) : 0;
  // One column stays free: a line that fills the last one wraps on some terminals.
  const std::size_t width =
      columns > 1 ? static_cast<std::size_t>(columns) - 1 : kDefaultColumns - 1;
  if (text.size() > width) text.resize(width);
  const std::size_t length = text.size();
  // After a line of 60 columns, one of 52 gets 8 spaces to cover the old end.
  if (drawn_ > length) text.append(drawn_ - length, ' ');
  const std::string shown = "\r" + (IsTerminal(stderr) ? EscapeControlBytes(text) : text);
  // Not through WriteText: its BeforeText would call MakeWay on this very line, and its AfterText
  // would clear atLineStart_ and stop later redraws.
  if (IsTerminal(stderr)) {
    WriteToTerminal(stderr, shown);
  } else {
    std::fwrite(shown.data(), 1, shown.size(), stderr);
  }
  std::fflush(stderr);
  drawn_ = std::max(drawn_, length);  // the columns it covers, the padding too
}

void TProgressLine::MakeWay() {
  if (drawn_ == 0) return;
  const std::string erase = "\r" + std::string(drawn_, ' ') + "\r";
  if (IsTerminal(stderr)) {
    WriteToTerminal(stderr, erase);
  } else {
    std::fwrite(erase.data(), 1, erase.size(), stderr);
  }
  std::fflush(stderr);
  drawn_ = 0;
}

void TProgressLine::TextWritten(bool endsLine) { atLineStart_ = endsLine; }

void TProgressLine::End() {
  // A second End, such as the destructor's after an explicit one, must not unset a line that
  // another object has registered since.
  if (!shown_) return;
  MakeWay();
  SetPassingLine(nullptr);
  shown_ = false;
}

}  // namespace tollvane::cli
