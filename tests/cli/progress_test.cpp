// The progress line of a long run: on a terminal's standard error, redrawn
// with CR and erased before every other text and at the end, so that what
// the terminal keeps is the run's own text, byte for byte; nowhere else
// unless forced. The runs are made long by a MAC list (a CSV) on a FIFO that
// the test feeds a line at a time with pauses between them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/progress_line.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/terminal_run.h"

namespace tollvane {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Writes `text` into the FIFO `path` one line at a time, 50 ms apart: 40
// lines take two seconds, more than the second after which a run shows its
// line, however fast the machine. A run that never opens the FIFO is given
// up on after a minute.
class TSlowFeed {
 public:
  TSlowFeed(std::string path, std::vector<std::string> lines)
      : thread_([path = std::move(path), lines = std::move(lines)] {
          std::signal(SIGPIPE, SIG_IGN);  // a run that ends early closes its end
          int fd = -1;
          for (int tries = 0; fd < 0 && tries < 6000; ++tries) {
            fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0 && errno == ENXIO) std::this_thread::sleep_for(10ms);
          }
          if (fd < 0) return;
          ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
          for (const std::string& line : lines) {
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
            std::this_thread::sleep_for(50ms);
          }
          ::close(fd);
        }) {}
  ~TSlowFeed() { thread_.join(); }

 private:
  std::thread thread_;
};

constexpr int kLines = 40;
constexpr int kBadLine = 38;  // late, when the line is up: it must make way for the log

// 40 telephones, but the 38th has a bad MAC address.
std::vector<std::string> ListLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= kLines; ++i) {
    char mac[13];
    std::snprintf(mac, sizeof mac, "0004F2%06X", i);
    lines.push_back(i == kBadLine ? "0004F2ZZZZZZ,Bad,1,1,pw\n"
                                  : TPhone{mac, "Desk", "2001", "pw"}.ListLine());
  }
  return lines;
}

const std::string kRunLog =
    LogLine(kBadLine, " >>> MAC address contain non digital character !!!\r\n") + kDone;

// The draws of the progress line in `shown` ("\r" and the text of one), each
// a whole match of `line`, and what is left of `shown` without them and the
// erases that end them ("\r", spaces over the longest draw, "\r").
struct TDraws {
  std::vector<std::string> Texts;
  std::string Rest;
  bool Erased = true;  // every run of draws ended in an erase over all of it
};

TDraws SplitDraws(const std::string& shown) {
  TDraws draws;
  static const std::regex kRun("((?:\r[0-9][^\r\n]*)+)(\r *\r)?");
  std::string::const_iterator from = shown.begin();
  for (std::sregex_iterator it(shown.begin(), shown.end(), kRun), end; it != end; ++it) {
    const std::smatch& m = *it;
    draws.Rest.append(from, m[0].first);
    from = m[0].second;
    std::size_t longest = 0;
    const std::string run = m[1].str();
    for (std::size_t at = 0; at < run.size();) {
      const std::size_t next = run.find('\r', at + 1);
      std::string text = run.substr(at + 1, next == std::string::npos ? next : next - at - 1);
      longest = std::max(longest, text.size());
      while (!text.empty() && text.back() == ' ') text.pop_back();  // over a longer one
      draws.Texts.push_back(text);
      at = next == std::string::npos ? run.size() : next;
    }
    if (!m[2].matched || m[2].length() != static_cast<long>(longest) + 2) draws.Erased = false;
  }
  draws.Rest.append(from, shown.cend());
  return draws;
}

class ProgressTest : public TCliTest {
 protected:
  ProgressTest() {
    dir.Write("t.dat", SmallTemplate());
    EXPECT_EQ(::mkfifo(list.c_str(), 0600), 0);
  }

  // generate (or another command's arguments) over the list on the FIFO.
  std::vector<std::string> Generate(std::vector<std::string> more = {},
                                    std::string command = "generate") const {
    std::vector<std::string> args{command,    "--template", dir.File("t.dat"), "--maclist", list,
                                  "--method", "none"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  TProcessResult OnTerminal(const std::vector<std::string>& args, int streams = 3,
                            const std::string& input = "/dev/null") {
    return RunOnTerminal(kCli, args, env, dir.File("off-terminal"), streams, input);
  }

  // The device files of the last run.
  void RemoveDeviceFiles() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      if (entry.path().filename().string().starts_with("0004F2")) std::filesystem::remove(entry);
    }
  }

  const std::string list = dir.File("fifo");
};

const std::regex kListLine(
    "[0-9,]+ lines? of the list read, [0-9,]+ files? (written|to write), [0-9,]+ rejected"
    "(, [0-9,]+ lines/s)?");

// On a terminal the line is drawn, redrawn and erased, and the terminal
// keeps exactly the log, whether the log shares it or not.
TEST_F(ProgressTest, ShowsTheLineOnATerminalAndLeavesTheLogAsItIs) {
  const struct {
    const char* name;
    std::vector<std::string> command;
    int streams;          // of the run, on the terminal
    std::string kept;     // what the terminal keeps
    std::string offTerm;  // what the other stream holds
  } cases[] = {
      {"generate", Generate(), 3, kRunLog, ""},
      {"check", Generate({}, "check"), 3,
       kRunLog + "39 files to write, 1 line rejected, 0 files cannot be written, 0 files exist\n"
                 "No MAC address occurs more than once.\n",
       ""},
      {"generate, the log in a file", Generate({"--summary"}), 2,
       "39 files written, 1 line rejected, 0 files not written, 0 files existed\n", kRunLog},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveDeviceFiles();
    TProcessResult run;
    {
      const TSlowFeed feed(list, ListLines());
      run = OnTerminal(c.command, c.streams);
    }
    EXPECT_EQ(run.status, 1);
    const TDraws draws = SplitDraws(run.out);
    EXPECT_EQ(draws.Rest, c.kept);
    EXPECT_EQ(run.err, c.offTerm);
    ASSERT_FALSE(draws.Texts.empty()) << run.out;
    EXPECT_TRUE(draws.Erased) << run.out;
    for (const std::string& text : draws.Texts)
      EXPECT_TRUE(std::regex_match(text, kListLine)) << text;
  }
}

// --update --diff writes a diff to standard output for every file as it is
// named, and the log goes to standard error: on one terminal the line makes
// way for both, and the terminal keeps what it keeps without the line.
TEST_F(ProgressTest, MakesWayForTheDiffAndTheLogOnOneTerminal) {
  const std::vector<std::string> args = Generate({"--update", "--diff"});
  std::vector<std::string> withoutLine = args;
  withoutLine.push_back("--no-progress");
  TProcessResult plain, shown;
  {
    const TSlowFeed feed(list, ListLines());
    plain = OnTerminal(withoutLine);
  }
  RemoveDeviceFiles();
  {
    const TSlowFeed feed(list, ListLines());
    shown = OnTerminal(args);
  }
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(plain.status, 1);
  ASSERT_NE(plain.out.find("+++ " + dir.File("0004F2000028.dat")), std::string::npos) << plain.out;
  ASSERT_EQ(SplitDraws(plain.out).Texts.size(), 0u);
  const TDraws draws = SplitDraws(shown.out);
  EXPECT_EQ(draws.Rest, plain.out);
  ASSERT_FALSE(draws.Texts.empty()) << shown.out;
  EXPECT_TRUE(draws.Erased) << shown.out;
  for (const std::string& text : draws.Texts)
    EXPECT_TRUE(std::regex_match(text, kListLine)) << text;
}

// A pipe, a file, -q and --json see no line; --no-progress turns it off on
// a terminal; --progress forces it into a pipe, with the same redraws.
TEST_F(ProgressTest, NowhereElseUnlessForced) {
  {
    RemoveDeviceFiles();
    const TSlowFeed feed(list, ListLines());
    const TProcessResult piped = Cli(Generate());
    EXPECT_EQ(piped.out, kRunLog);
    EXPECT_EQ(piped.err, "");
  }
  const struct {
    const char* name;
    std::vector<std::string> more;
    std::string shown;
  } quiet[] = {
      {"-q", {"-q"}, LogLine(kBadLine, " >>> MAC address contain non digital character !!!\r\n")},
      {"--no-progress", {"--no-progress"}, kRunLog},
  };
  for (const auto& c : quiet) {
    SCOPED_TRACE(c.name);
    RemoveDeviceFiles();
    const TSlowFeed feed(list, ListLines());
    const TProcessResult run = OnTerminal(Generate(c.more));
    EXPECT_EQ(run.out, c.shown);
    EXPECT_EQ(run.status, 1);
  }
  {
    RemoveDeviceFiles();
    const TSlowFeed feed(list, ListLines());
    // JSON on standard output, standard error alone on the terminal.
    const TProcessResult json = OnTerminal(Generate({"--json"}), 2);
    EXPECT_EQ(json.out, "");
    EXPECT_NE(json.err.find("\"completed\": true"), std::string::npos) << json.err;
  }
  {
    RemoveDeviceFiles();
    const TSlowFeed feed(list, ListLines());
    const TProcessResult forced = Cli(Generate({"--progress"}));
    EXPECT_EQ(forced.out, kRunLog);
    const TDraws draws = SplitDraws(forced.err);
    EXPECT_EQ(draws.Rest, "");
    ASSERT_FALSE(draws.Texts.empty()) << forced.err;
    EXPECT_TRUE(draws.Erased) << forced.err;
    for (const std::string& text : draws.Texts)
      EXPECT_TRUE(std::regex_match(text, kListLine)) << text;
  }
  const TProcessResult both = Cli(Generate({"--progress", "--no-progress"}));
  EXPECT_EQ(both.status, 64);
  EXPECT_EQ(both.err,
            "tollvane-cli: --progress and --no-progress cannot be given together\n"
            "Try 'tollvane-cli --help' for more information.\n");
}

// import reading a CSV from a slow standard input: the line makes way for its
// messages, and is not in a file.
TEST_F(ProgressTest, ImportShowsTheLineWhileItReads) {
  std::vector<std::string> rows{"MAC,Display name,User name,Register name,Password\n"};
  for (std::string line : ListLines()) rows.push_back(line);
  const std::string refusal =
      "tollvane-cli: standard input: row " + std::to_string(kBadLine + 1) +
      ", column A (MAC): is not a MAC address such as 0004F2A1B2C3, 00:04:F2:A1:B2:C3, "
      "00-04-F2-A1-B2-C3 or 0004.F2A1.B2C3\n"
      "tollvane-cli: standard input: 1 row refused, left out\n";
  {
    const TSlowFeed feed(list, rows);
    const TProcessResult run = OnTerminal(
        {"import", "--csv", "-", "--skip-bad-rows", "-o", dir.File("list.txt")}, 3, list);
    EXPECT_EQ(run.status, 1);
    const TDraws draws = SplitDraws(run.out);
    EXPECT_EQ(draws.Rest, refusal);
    ASSERT_FALSE(draws.Texts.empty()) << run.out;
    EXPECT_TRUE(draws.Erased) << run.out;
    static const std::regex kCsvLine(
        "[0-9,]+ lines? of the CSV read(, [0-9,]+ lines/s)?|"
        "[0-9]+% of the CSV's rows read, [0-9,]+ rows? taken, [0-9,]+ refused"
        "(, [0-9,]+ rows/s(, [0-9:]+ left)?)?");
    for (const std::string& text : draws.Texts)
      EXPECT_TRUE(std::regex_match(text, kCsvLine)) << text;
  }
  {
    const TSlowFeed feed(list, rows);
    const TProcessResult toFile = OnTerminal(
        {"import", "--csv", "-", "--skip-bad-rows", "--force", "-o", dir.File("list.txt")}, 1,
        list);
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.err, refusal);
  }
}

// The words of the line, as figures give them.
TEST(ProgressLineText, SaysHowFarAndHowFast) {
  const cli::TProgressWords list{"the list", "line", "file written", "files written", "rejected"};
  const cli::TProgressWords reading{"the CSV", "line"};
  const struct {
    cli::TProgressWords words;
    cli::TProgressFigures figures;
    std::chrono::milliseconds elapsed;
    std::string text;
  } cases[] = {
      {list,
       {370, 1000, 1234, 1230, 3},
       1450ms,
       "37% of the list read, 1,230 files written, 3 rejected, 851 lines/s, 0:02 left"},
      {list,
       {1000, 1000, 2, 1, 1},
       2000ms,
       "100% of the list read, 1 file written, 1 rejected, 1 lines/s, 0:00 left"},
      {list,
       {50, 0, 1, 0, 0},
       1000ms,
       "1 line of the list read, 0 files written, 0 rejected, 1 lines/s"},
      {list,
       {1, 3600, 2, 0, 0},
       1000ms,
       "0% of the list read, 0 files written, 0 rejected, 2 lines/s, 59:59 left"},
      {list,
       {1, 36000, 1, 0, 0},
       1000ms,
       "0% of the list read, 0 files written, 0 rejected, 1 lines/s, 9:59:59 left"},
      {reading,
       {5, 0, 1234567, 0, 0},
       1000ms,
       "1,234,567 lines of the CSV read, 1,234,567 lines/s"},
      {reading, {5, 0, 0, 0, 0}, 0ms, "0 lines of the CSV read"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::TProgressLine::Text(c.words, c.figures, c.elapsed), c.text);
  }
}

}  // namespace
}  // namespace tollvane
