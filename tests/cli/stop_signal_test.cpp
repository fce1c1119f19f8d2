// SIGINT, SIGTERM and SIGHUP in the middle of a roll-out: the run stops in
// good order, with whole files only, its stop line, one line on standard
// error and the shell's status for the signal.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "crypto/padding.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_schema.h"
#include "tests/support/case_insensitive_folder.h"
#include "tests/support/device_files.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TPhone Phone(int i) {
  const std::string n = std::to_string(i);
  return {TestMac(i), "Phone " + n, n, "pw" + n};
}

class StopSignalTest : public TCliTest {
 protected:
  static constexpr int kPhones = 6000;

  void Prepare() {
    fs::create_directories(out);
    for (const auto& e : fs::directory_iterator(out)) fs::remove_all(e.path());
    std::ofstream(out / "std.cfg", std::ios::binary) << SmallTemplate();
  }
  // Waits (at most 30 s) until the output folder holds a device file (not
  // just a hidden temporary, where the file system makes no unnamed files).
  void WaitForFirstDeviceFile() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& e : fs::directory_iterator(out)) {
        if (e.path().extension() == ".dat") return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  fs::path out = dir.Path() / "out";
};

// Into a folder of the scratch folder and, where FUSE is there, into a FUSE
// folder, which makes no unnamed files: the hidden temporaries of the files
// on their way are removed as well.
TEST_F(StopSignalTest, ASignalStopsTheRunAfterWholeFiles) {
  TCaseInsensitiveFolder fuse(TOLLVANE_CASEFOLD_FS);
  std::vector<fs::path> folders{out};
  if (!fuse.Path().empty()) {
    folders.push_back(fuse.Path());
  } else {
    std::cout << "[   NOTE   ] no FUSE folder: " << fuse.Reason() << "\n";
  }
  std::string list;
  for (int i = 1; i <= kPhones; ++i) list += Phone(i).ListLine();
  dir.Write("list.txt", list);
  dir.Write("key", kTestKey + "\n");
  for (const fs::path& folder : folders)
    for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"},
                                       std::pair{SIGHUP, "SIGHUP"}}) {
      for (const std::string method : {"none", "des"}) {
        out = folder;
        SCOPED_TRACE(std::string(name) + " " + method + " into " + folder.string());
        bool landed = false;  // a signal came in the middle of a run
        for (int attempt = 0; attempt < 10 && !landed; ++attempt) {
          Prepare();
          const TChild child =
              StartChild(kCli,
                         {"generate", "--template", (out / "std.cfg").string(), "--maclist",
                          dir.File("list.txt"), "--method", method, "--key-file", dir.File("key")},
                         dir.File("stdout"), dir.File("stderr"));
          WaitForFirstDeviceFile();
          std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
          ::kill(child.pid, signal);
          const TChildResult result = WaitChild(child);
          ASSERT_EQ(result.signal, 0) << "ended by the signal itself";
          if (result.status == 0 && result.out == kDone) continue;  // the run was over first
          landed = true;
          ASSERT_EQ(result.status, 128 + signal) << result.err;
          // Every line up to N written, whole and right; nothing else there.
          const std::string stopLine = "# Stopped after line ";
          ASSERT_TRUE(result.out.starts_with(stopLine)) << result.out.substr(0, 200);
          const int n = std::stoi(result.out.substr(stopLine.size()));
          EXPECT_GT(n, 0);
          EXPECT_LT(n, kPhones);
          EXPECT_EQ(result.out, stopLine + std::to_string(n) + " ! \r\n");
          EXPECT_EQ(result.err, "tollvane-cli: interrupted after line " + std::to_string(n) + ": " +
                                    std::to_string(n) + (n == 1 ? " file" : " files") +
                                    " written\n");
          const std::map<std::string, std::string> files = FolderContents(out);
          EXPECT_EQ(files.size(), static_cast<std::size_t>(n) + 1);  // and the template
          for (int i = 1; i <= n; ++i) {
            const auto file = files.find(TestMac(i) + ".dat");
            ASSERT_NE(file, files.end()) << i;
            if (method == "none") {
              ASSERT_EQ(file->second, Phone(i).DeviceText()) << i;
            } else {
              ASSERT_EQ(DecryptDeviceFile("des", file->second, kTestKey),
                        PadPlainText(Phone(i).DeviceText()))
                  << i;
            }
          }
        }
        EXPECT_TRUE(landed) << "no signal came in the middle of a run";
      }
    }
}

// The JSON of a run a signal stopped: not completed, for the reason "stopped",
// with the counts of what it wrote and the signal's status.
TEST_F(StopSignalTest, TheDocumentOfAStoppedRunSaysSo) {
  std::string list;
  for (int i = 1; i <= kPhones; ++i) list += Phone(i).ListLine();
  dir.Write("list.txt", list);
  dir.Write("key", kTestKey + "\n");
  bool landed = false;
  for (int attempt = 0; attempt < 10 && !landed; ++attempt) {
    Prepare();
    const TChild child = StartChild(
        kCli,
        {"generate", "--template", (out / "std.cfg").string(), "--maclist", dir.File("list.txt"),
         "--method", "des", "--key-file", dir.File("key"), "--json"},
        dir.File("stdout"), dir.File("stderr"));
    WaitForFirstDeviceFile();
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
    ::kill(child.pid, SIGTERM);
    const TChildResult result = WaitChild(child);
    if (result.status == 0) continue;  // the run was over first
    landed = true;
    EXPECT_EQ(result.status, 143) << result.err;
    EXPECT_EQ(SchemaViolations(result.out), "") << result.out;
    const std::size_t completed = result.out.find("\"completed\": false, \"reason\": \"stopped\"");
    EXPECT_NE(completed, std::string::npos)
        << result.out.substr(result.out.size() > 400 ? result.out.size() - 400 : 0);
    EXPECT_NE(result.out.find("\"status\": 143}"), std::string::npos);
  }
  EXPECT_TRUE(landed) << "no signal came in the middle of a run";
}

}  // namespace
}  // namespace tollvane
