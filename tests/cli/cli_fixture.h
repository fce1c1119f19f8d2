// What the tests of tollvane-cli share: the built tool and the examples, the
// log's fixed texts, the lines of made-up telephones, and a fixture with a
// scratch folder whose settings folder is its own, so that the user's
// DefaultKey stays out of every run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/run_process.h"
#include "tests/support/device_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/settings_folder.h"

namespace tollvane::testing {

inline const std::string kCli = TOLLVANE_CLI_PATH;
inline const std::string kExamples = TOLLVANE_EXAMPLES_DIR;

// The log's fixed texts.
inline const std::string kDone = "# Done ! \r\n";
inline const std::string kTemplateMissing =
    "Standard configuration file does not exist, please check it !!!\r\n";
inline const std::string kMacListMissing = "MAC list file does not exist, please check it !!!\r\n";
// The whole log of the example block list: both devices written.
inline const std::string kBlockListLog = "Total 2 files created\r\n# Done ! ";

// The log line of list line `number`; `detail` is " >>> ..." with its CR LF,
// or kExistsDetail.
inline std::string LogLine(int number, const std::string& detail) {
  return "Line parse error on line:" + std::to_string(number) + detail;
}

// What a run says on standard error of the hidden temporary files that runs
// killed earlier left in its output folder `folder` (ending in "/") and it
// removed; nothing for none.
inline std::string RemovedTemporaries(const std::string& folder, std::size_t count) {
  if (count == 0) return "";
  return "tollvane-cli: " + folder + ": removed " + std::to_string(count) + " hidden temporary " +
         (count == 1 ? "file" : "files") + " left by runs that did not finish\n";
}

// What standard error says when the key is the preset one.
inline const std::string kPresetWarning =
    "tollvane-cli: warning: using the preset key \"Fjord572\"; set DefaultKey or give "
    "--key-file\n";

// A key for the key files of tests: not the preset, which draws a warning.
inline const std::string kTestKey = "Hv9-Tq2z";

// A made-up telephone of a comma list; its user is also its register name.
struct TPhone {
  std::string mac, name, user, password;

  std::string ListLine() const {
    return mac + "," + name + "," + user + "," + user + "," + password + "\n";
  }
  // The plain text of its device file over SmallTemplate(tail).
  std::string DeviceText(const std::string& tail = "b=2\r\n") const {
    return "a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=" + name +
           "\r\nph1Realm1UserName=" + user + "\r\nph1Realm1RegisterName=" + user +
           "\r\nph1Realm1RegisterPass=" + password + "\r\n" + tail;
  }
};

// A template of three lines whose realm gets a phone's lines; `tail` ends it.
inline std::string SmallTemplate(const std::string& tail = "b=2\r\n") {
  return "a=1\r\nph1Realm1Active=1\r\n" + tail;
}

// Every entry below `folder`, by its path inside it: a regular file's bytes,
// "<folder>" for a folder, "<other>" for anything else.
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::filesystem::file_status status = e.symlink_status();
    entries[Utf8Text(e.path().lexically_relative(folder))] =
        std::filesystem::is_regular_file(status) ? ReadFile(Utf8Text(e.path()))
        : std::filesystem::is_directory(status)  ? "<folder>"
                                                 : "<other>";
  }
  return entries;
}

// A scratch folder with a settings folder of its own (not yet created), and
// tollvane-cli run with that settings folder.
class TCliTest : public ::testing::Test {
 protected:
  TProcessResult Cli(const std::vector<std::string>& args, const std::string& input = "",
                     const std::string& workingDir = "") const {
    return RunProcess(kCli, args, input, env, workingDir);
  }
  // Copies the example template, lists and key into the scratch folder.
  void CopyExamples() const {
    std::filesystem::copy(kExamples, dir.Path(), std::filesystem::copy_options::recursive);
  }

  TScratchDir dir;
  std::vector<std::string> env{SettingsFolderVariable(dir.File("config"))};
};

}  // namespace tollvane::testing
