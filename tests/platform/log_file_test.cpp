// A log file from its opening to its name: what stands at the name meanwhile
// is what the naming answers for, and nothing but the log is left behind.
#include "platform/log_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/support/file_facts.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using testing::ReadFile;
using testing::TScratchDir;
using testing::Utf8Path;
using testing::Utf8Text;

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(Utf8Path(path), std::ios::binary) << bytes;
}

// Opens a log at `name` (with `before` standing there unless empty), writes
// to it, lets `meanwhile` change the name, then names the log.
struct TNamed {
  int error = 0;
  TLogTargetKind kind = ltNothing;
};
TNamed WriteLog(const TScratchDir& dir, const std::string& before,
                const std::function<void(const std::string&)>& meanwhile) {
  const std::string path = dir.File("run.log");
  if (!before.empty()) dir.Write("run.log", before);
  TLogFile log;
  TNamed named;
  EXPECT_EQ(log.Open(path, named.kind), 0);
  EXPECT_EQ(named.kind, before.empty() ? ltNothing : ltOwnFile);
  if (log.Stream() == nullptr) return named;
  std::fputs("the log\r\n", log.Stream());
  // Not there before it is named.
  EXPECT_EQ(ReadFile(path), before.empty() ? "<missing>" : before);
  if (meanwhile) meanwhile(path);
  named.error = log.Name(smNone, named.kind);
  return named;
}

TEST(LogFileTest, TheLogTakesTheNameAtTheEndOnly) {
  const struct {
    std::string name;
    std::string before;
    std::function<void(const std::string&)> meanwhile;
  } cases[] = {
      {"a new log", "", {}},
      {"over one's own file", "old", {}},
      {"the old file removed meanwhile", "old",
       [](const std::string& path) { fs::remove(Utf8Path(path)); }},
      {"another file of one's own put there meanwhile", "old",
       [](const std::string& path) {
         fs::remove(Utf8Path(path));
         Put(path, "another");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TScratchDir dir;
    const TNamed named = WriteLog(dir, c.before, c.meanwhile);
    EXPECT_EQ(named.error, 0);
    EXPECT_EQ(ReadFile(dir.File("run.log")), "the log\r\n");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"run.log"});
  }
}

// A new log never replaces what appeared at its name during the run, nor does
// a replacement take the place of what is no longer a file it may replace.
TEST(LogFileTest, WhatStandsAtTheNameAtTheEndIsLookedAtAgain) {
  {
    const TScratchDir dir;
    const TNamed named =
        WriteLog(dir, "", [](const std::string& path) { Put(path, "put there meanwhile"); });
    EXPECT_EQ(named.error, EEXIST);
    EXPECT_EQ(ReadFile(dir.File("run.log")), "put there meanwhile");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"run.log"});
  }
  {
    const TScratchDir dir;
    const TNamed named = WriteLog(dir, "old", [](const std::string& path) {
      fs::remove(Utf8Path(path));
      fs::create_directory(Utf8Path(path));
    });
    EXPECT_EQ(named.error, kLogTargetRefused);
    EXPECT_EQ(named.kind, ltFolder);
    EXPECT_TRUE(fs::is_directory(Utf8Path(dir.File("run.log"))));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"run.log"});
  }
#ifndef _WIN32
  const struct {
    std::string name;
    TLogTargetKind kind;
    std::function<void(const std::string&)> put;
  } cases[] = {
      {"a FIFO", ltFifo, [](const std::string& path) { ::mkfifo(path.c_str(), 0666); }},
      {"a symbolic link", ltSymbolicLink,
       [](const std::string& path) { fs::create_symlink("elsewhere", path); }},
      {"a hard link", ltHardLinked,
       [](const std::string& path) { fs::create_hard_link(path, path + ".other"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TScratchDir dir;
    const TNamed named = WriteLog(dir, "old", [&](const std::string& path) {
      if (c.kind != ltHardLinked) fs::remove(path);
      c.put(path);
    });
    EXPECT_EQ(named.error, kLogTargetRefused);
    EXPECT_EQ(named.kind, c.kind);
    const fs::file_status status = fs::symlink_status(dir.File("run.log"));
    EXPECT_EQ(status.type(), c.kind == ltFifo           ? fs::file_type::fifo
                             : c.kind == ltSymbolicLink ? fs::file_type::symlink
                                                        : fs::file_type::regular);
    if (c.kind == ltHardLinked) {
      EXPECT_EQ(ReadFile(dir.File("run.log")), "old");
    }
  }
#endif
}

// A log dropped before its name leaves the folder as it was.
TEST(LogFileTest, ALogDroppedUnnamedLeavesNothing) {
  for (const std::string before : {"", "old"}) {
    SCOPED_TRACE(before);
    const TScratchDir dir;
    if (!before.empty()) dir.Write("run.log", before);
    {
      TLogFile log;
      TLogTargetKind kind = ltNothing;
      ASSERT_EQ(log.Open(dir.File("run.log"), kind), 0);
      std::fputs("never named", log.Stream());
    }
    EXPECT_EQ(Names(dir.Path()),
              before.empty() ? std::vector<std::string>{} : std::vector<std::string>{"run.log"});
    if (!before.empty()) {
      EXPECT_EQ(ReadFile(dir.File("run.log")), before);
    }
  }
}

}  // namespace
}  // namespace tollvane
