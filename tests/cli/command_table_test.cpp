// The table of commands as tollvane-cli prints it (the top-level --help) and
// the table of statuses of each command (the footer of its --help), held
// against what the manual page, the README and the bash completion say of
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

using namespace testing;

const std::string kManualPage = std::string(TOLLVANE_SOURCE_DIR) + "/packaging/tollvane-cli.1";
const std::string kReadme = std::string(TOLLVANE_SOURCE_DIR) + "/README.md";
const std::string kCompletion =
    std::string(TOLLVANE_SOURCE_DIR) + "/packaging/tollvane-cli.bash-completion";

// The statuses each command may exit with, by the command's name.
using TStatuses = std::map<std::string, std::set<int>>;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.pop_back();  // a checkout or a help with CR LF
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (c != ' ' && c != '\t') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The numbers in `text`: "129, 130, 143", ".BR 129 \", \" 130".
std::set<int> Numbers(const std::string& text) {
  std::set<int> numbers;
  for (std::size_t at = 0; at < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    numbers.insert(std::stoi(text.substr(at, end - at)));
    at = end;
  }
  return numbers;
}

// The lines of the manual page's section `name` (".SH COMMANDS"), without it.
std::vector<std::string> ManualSection(const std::string& name) {
  std::vector<std::string> section;
  bool in = false;
  for (const std::string& line : Lines(ReadFile(kManualPage))) {
    if (line.starts_with(".SH ")) {
      in = line == ".SH " + name;
    } else if (in) {
      section.push_back(line);
    }
  }
  return section;
}

// The word a font macro sets: "generate" of ".B generate", "check" of ".BR check :".
std::string MacroWord(const std::string& line) {
  if (!line.starts_with(".B ") && !line.starts_with(".BR ")) return "";
  const std::vector<std::string> words = Words(line);
  return words.size() > 1 ? words[1] : "";
}

// A branch of the completion's "case $command in": the words it offers with
// compgen (options aside) and the options it offers.
struct TCompletionBranch {
  std::vector<std::string> Words;
  std::set<std::string> Options;
};

// The branches of the completion's "case $command in", by each of their labels.
std::map<std::string, TCompletionBranch> CompletionBranches() {
  std::map<std::string, TCompletionBranch> branches;
  std::vector<std::string> labels;
  bool in = false;
  const auto listAfter = [](const std::string& line, const std::string& opening) {
    const std::size_t at = line.find(opening);
    if (at == std::string::npos) return std::vector<std::string>{};
    const std::size_t start = at + opening.size();
    return Words(line.substr(start, line.find('"', start) - start));
  };
  for (const std::string& line : Lines(ReadFile(kCompletion))) {
    const std::vector<std::string> words = Words(line);
    if (line.find("case $command in") != std::string::npos) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (!words.empty() && words[0] == "esac") break;
    const std::size_t close = line.find(')');
    if (close != std::string::npos &&
        line.find_first_not_of(" \"|abcdefghijklmnopqrstuvwxyz*") == close) {
      labels.clear();
      for (std::string label : Words(line.substr(0, close))) {
        if (label == "|") continue;
        if (label == "\"\"") label.clear();
        labels.push_back(label);
      }
    }
    for (const std::string& label : labels) {
      TCompletionBranch& branch = branches[label];
      for (const std::string& option : listAfter(line, "options=\"")) branch.Options.insert(option);
      const std::vector<std::string> offered = listAfter(line, "compgen -W \"");
      if (!offered.empty() && !offered.front().starts_with("-")) branch.Words = offered;
    }
  }
  return branches;
}

class CliCommandTableTest : public TCliTest {
 protected:
  // The commands of the table, in its order.
  std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    bool in = false;
    for (const std::string& line : Lines(Cli({"--help"}).out)) {
      if (line == "Subcommands:") {
        in = true;
      } else if (in && line.empty()) {
        break;
      } else if (in) {
        commands.push_back(Words(line).front());
      }
    }
    return commands;
  }

  // The options of `command` as its --help lists them: "-q" and "--quiet" of
  // "-q,--quiet".
  std::set<std::string> HelpOptions(const std::string& command) {
    std::set<std::string> options;
    bool in = false;
    for (const std::string& line : Lines(Cli({command, "--help"}).out)) {
      if (line == "Options:") {
        in = true;
      } else if (in && line.empty()) {
        break;
      } else if (in && line.starts_with("  -")) {
        std::string names = Words(line).front();
        for (std::size_t at = 0, end; at < names.size(); at = end + 1) {
          end = std::min(names.find(',', at), names.size());
          options.insert(names.substr(at, end - at));
        }
      }
    }
    return options;
  }

  // The statuses of each command's --help.
  TStatuses HelpStatuses() {
    TStatuses statuses;
    for (const std::string& command : Commands()) {
      bool in = false;
      for (const std::string& line : Lines(Cli({command, "--help"}).out)) {
        if (line.starts_with("Exit status")) {
          in = true;
        } else if (in && line.size() > 2 && line[2] != ' ') {
          statuses[command].insert(std::stoi(line.substr(2)));
        }
      }
    }
    return statuses;
  }
};

// The manual page's EXIT STATUS: groups that begin "For" and name their
// commands, then a ".TP" for each status; one whose text begins "Only" and
// names a command of the group is that command's alone.
TStatuses ManualStatuses(const std::vector<std::string>& commands) {
  const auto isCommand = [&](const std::string& word) {
    return std::find(commands.begin(), commands.end(), word) != commands.end();
  };
  TStatuses statuses;
  const std::vector<std::string> section = ManualSection("\"EXIT STATUS\"");
  std::vector<std::string> group;
  bool naming = false;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const std::string& line = section[i];
    if (line == "For") {
      group.clear();
      naming = true;
    } else if (line == ".PP") {
      group.clear();
    } else if (line == ".TP" && i + 1 < section.size()) {
      naming = false;
      const std::set<int> numbers = Numbers(section[++i]);
      std::vector<std::string> owners = group;
      if (i + 2 < section.size() && section[i + 1] == "Only" &&
          isCommand(MacroWord(section[i + 2]))) {
        owners = {MacroWord(section[i + 2])};
      }
      for (const std::string& owner : owners)
        statuses[owner].insert(numbers.begin(), numbers.end());
    } else if (naming && isCommand(MacroWord(line))) {
      group.push_back(MacroWord(line));
    }
  }
  return statuses;
}

// The cells of a Markdown table row, trimmed.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t at = row.find('|') + 1;
  for (std::size_t end; (end = row.find('|', at)) != std::string::npos; at = end + 1) {
    std::string cell = row.substr(at, end - at);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
  }
  return cells;
}

// The README's table under "### Exit status": a column for one or more
// commands (named in backquotes in its head), a row for one or more statuses;
// a cell that is not empty gives the row's statuses to the column's commands,
// or to one of them alone where it begins by naming it ("`decrypt`: ...").
TStatuses ReadmeStatuses(const std::vector<std::string>& commands) {
  TStatuses statuses;
  std::vector<std::vector<std::string>> columns;
  bool in = false;
  for (const std::string& line : Lines(ReadFile(kReadme))) {
    if (line.starts_with("#")) in = line == "### Exit status";
    if (!in || !line.starts_with("|") || line.starts_with("|---")) continue;
    const std::vector<std::string> cells = Cells(line);
    if (columns.empty()) {
      for (const std::string& head : cells) {
        std::vector<std::string>& column = columns.emplace_back();
        for (const std::string& command : commands) {
          if (head.find("`" + command + "`") != std::string::npos) column.push_back(command);
        }
      }
      continue;
    }
    const std::set<int> numbers = Numbers(cells.front());
    for (std::size_t c = 1; c < cells.size() && c < columns.size(); ++c) {
      if (cells[c].empty()) continue;
      std::vector<std::string> owners = columns[c];
      for (const std::string& command : columns[c]) {
        if (cells[c].starts_with("`" + command + "`:")) owners = {command};
      }
      for (const std::string& owner : owners)
        statuses[owner].insert(numbers.begin(), numbers.end());
    }
  }
  return statuses;
}

TEST_F(CliCommandTableTest, TheManualPageTheReadmeAndTheCompletionNameTheCommandsOfTheTable) {
  const std::vector<std::string> commands = Commands();
  ASSERT_EQ(commands,
            (std::vector<std::string>{"generate", "check", "decrypt", "encrypt", "import"}));

  // COMMANDS: a ".TP" for each, in the table's order.
  std::vector<std::string> described;
  const std::vector<std::string> section = ManualSection("COMMANDS");
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if (section[i] == ".TP") described.push_back(MacroWord(section[i + 1]));
  }
  EXPECT_EQ(described, commands) << kManualPage << ": COMMANDS";

  // SYNOPSIS: a form for each, then the help command's.
  std::vector<std::string> synopsis;
  const std::vector<std::string> forms = ManualSection("SYNOPSIS");
  for (std::size_t i = 0; i + 1 < forms.size(); ++i) {
    const std::string word = MacroWord(forms[i + 1]);
    if (forms[i] == ".SY tollvane\\-cli" && !word.empty() && word.find('\\') == std::string::npos) {
      synopsis.push_back(word);
    }
  }
  std::vector<std::string> withHelp = commands;
  withHelp.push_back("help");
  EXPECT_EQ(synopsis, withHelp) << kManualPage << ": SYNOPSIS";

  // The README: a "### name" section for each, in the order of the table,
  // among the sections of "## The command line".
  std::vector<std::string> sections;
  bool in = false;
  for (const std::string& line : Lines(ReadFile(kReadme))) {
    if (line.starts_with("## ")) in = line == "## The command line";
    if (!in || !line.starts_with("### ")) continue;
    const std::string name = line.substr(4);
    if (Words(name).size() == 1 && std::islower(static_cast<unsigned char>(name[0]))) {
      sections.push_back(name);
    }
  }
  EXPECT_EQ(sections, commands) << kReadme;

  // The completion: the commands as the first word and after "help", and
  // the options of each as its --help lists them.
  const std::map<std::string, TCompletionBranch> branches = CompletionBranches();
  ASSERT_TRUE(branches.contains("") && branches.contains("help")) << kCompletion;
  EXPECT_EQ(branches.at("").Words, withHelp) << kCompletion << ": the first word";
  EXPECT_EQ(branches.at("help").Words, commands) << kCompletion << ": after help";
  for (const std::string& command : commands) {
    ASSERT_TRUE(branches.contains(command)) << kCompletion << ": " << command;
    EXPECT_EQ(branches.at(command).Options, HelpOptions(command)) << kCompletion << ": " << command;
  }
}

TEST_F(CliCommandTableTest, TheManualPageAndTheReadmeListTheStatusesOfEachCommandsTable) {
  const std::vector<std::string> commands = Commands();
  const TStatuses help = HelpStatuses();
  // The tables themselves, as the help prints them.
  EXPECT_EQ(help, (TStatuses{{"generate", {0, 1, 2, 3, 64, 74, 78, 129, 130, 143}},
                             {"check", {0, 1, 2, 3, 64, 74, 78, 129, 130, 143}},
                             {"decrypt", {0, 1, 2, 64, 78}},
                             {"encrypt", {0, 2, 64, 78}},
                             {"import", {0, 1, 64, 65, 74}}}));
  EXPECT_EQ(ManualStatuses(commands), help) << kManualPage << ": EXIT STATUS";
  EXPECT_EQ(ReadmeStatuses(commands), help) << kReadme << ": Exit status";
}

}  // namespace
}  // namespace tollvane
