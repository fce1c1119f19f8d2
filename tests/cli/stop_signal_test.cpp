// SIGINT, SIGTERM and SIGHUP in the middle of a roll-out: the run stops in
// good order, with whole files only, its stop line, one line on standard
// error and the shell's status for the signal.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "crypto/padding.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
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
    fs::remove_all(out);
    fs::create_directories(out);
    dir.Write("out/std.cfg", SmallTemplate());
  }
  // Waits (at most 30 s) until the output folder holds more than the template.
  void WaitForFirstDeviceFile() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      int entries = 0;
      for (auto it = fs::directory_iterator(out); it != fs::directory_iterator() && entries < 2;
           ++it) {
        ++entries;
      }
      if (entries >= 2) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  fs::path out = dir.Path() / "out";
};

TEST_F(StopSignalTest, ASignalStopsTheRunAfterWholeFiles) {
  std::string list;
  for (int i = 1; i <= kPhones; ++i) list += Phone(i).ListLine();
  dir.Write("list.txt", list);
  dir.Write("key", kTestKey + "\n");
  for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"},
                                     std::pair{SIGHUP, "SIGHUP"}}) {
    for (const std::string method : {"none", "des"}) {
      SCOPED_TRACE(std::string(name) + " " + method);
      bool landed = false;  // a signal came in the middle of a run
      for (int attempt = 0; attempt < 10 && !landed; ++attempt) {
        Prepare();
        const TChild child = StartChild(
            kCli,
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

}  // namespace
}  // namespace tollvane
