// The run's own parallelism within the limits it meets: a low limit of open
// files fails no device file, and the texts on their way stay within the
// run's memory budget whatever their size, both in children of their own
// (a lowered limit, a peak memory of their own).
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/test_jobs.h"

namespace tollvane {
namespace {

using namespace testing;

class ResourceLimitsTest : public TCliTest {
 protected:
  // With more workers than most machines have cores, unless the suite is
  // run with a number of its own (TOLLVANE_TEST_JOBS).
  std::vector<std::string> Generate(const std::string& method) const {
    return {"generate",
            "--template",
            dir.File("out/std.cfg"),
            "--maclist",
            dir.File("list.txt"),
            "--method",
            method,
            "--key-file",
            dir.File("key"),
            "--no-sync",
            "--jobs",
            std::to_string(TestJobsOr(16))};
  }
};

// With room for 30 open files (ulimit -n 30), 3,001 telephones are written as
// they are with no limit: every file whole and right, nothing logged but the
// end, whatever the method. The run sizes its files on their way to the
// limit, so none of them fails with "Too many open files".
TEST_F(ResourceLimitsTest, ALowOpenFileLimitFailsNoFile) {
  constexpr int kPhones = 3001;
  dir.Write("key", kTestKey + "\n");
  std::string list;
  for (int i = 0; i < kPhones; ++i) list += TPhone{TestMac(i), "A", "1", "p"}.ListLine();
  dir.Write("list.txt", list);
  for (const rlim_t files : {rlim_t{30}, rlim_t{16}}) {
    for (const std::string method : {"none", "rc4", "des"}) {
      SCOPED_TRACE(method + " with " + std::to_string(files) + " open files");
      std::filesystem::remove_all(dir.Path() / "out");
      std::filesystem::create_directory(dir.Path() / "out");
      dir.Write("out/std.cfg", SmallTemplate());
      const TChild child =
          StartChild(kCli, Generate(method), dir.File("run.out"), dir.File("run.err"), [&] {
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = files;
            return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
          });
      const TChildResult result = WaitChild(child);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, kDone);
      EXPECT_EQ(result.err, "");
      int right = 0;
      for (int i = 0; i < kPhones; ++i) {
        const TPhone phone{TestMac(i), "A", "1", "p"};
        const std::string bytes = ReadFile(dir.File("out/" + phone.mac + ".dat"));
        right +=
            DecryptDeviceFile(method, bytes, kTestKey) == ExpectedPlain(method, phone.DeviceText());
      }
      EXPECT_EQ(right, kPhones);
    }
  }
}

// Plain texts of 40 MB (a template of 40 account lines, display names of
// 1 MB): six telephones take no more memory than one, since the run keeps
// the texts on its way within its budget of 64 MiB (here one text at a time)
// instead of a number of texts per worker.
TEST_F(ResourceLimitsTest, HugeTextsOnTheirWayStayWithinTheBudget) {
  constexpr int kPieces = 40;
  std::string templateText;
  for (int i = 0; i < kPieces; ++i) templateText += "ph1Realm1Active=1\r\n";
  const std::string name(1'000'000, 'n');
  dir.Write("key", kTestKey + "\n");
  std::string text;
  for (int i = 0; i < kPieces; ++i) {
    text += "ph1Realm1Active=1\r\nph1Realm1DisplayName=" + name +
            "\r\nph1Realm1UserName=1\r\nph1Realm1RegisterName=1\r\nph1Realm1RegisterPass=p\r\n";
  }
  const auto peakAfter = [&](int phones) {
    std::filesystem::remove_all(dir.Path() / "out");
    std::filesystem::create_directory(dir.Path() / "out");
    dir.Write("out/std.cfg", templateText);
    {
      std::ofstream list(dir.File("list.txt"), std::ios::binary);
      for (int i = 0; i < phones; ++i) list << TPhone{TestMac(i), name, "1", "p"}.ListLine();
    }
    const TChild child = StartChild(kCli, Generate("none"), dir.File("run.out"),
                                    dir.File("run.err"), KeepLittleFreedMemory);
    const TChildResult result = WaitChild(child);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kDone);
    for (int i = 0; i < phones; ++i) {
      EXPECT_TRUE(ReadFile(dir.File("out/" + TestMac(i) + ".dat")) == text) << i;
    }
    return result.peakKiB;
  };
  const long one = peakAfter(1);
  const long six = peakAfter(6);
  EXPECT_LT(six - one, 64 * 1024) << one << " KiB, then " << six << " KiB";
}

}  // namespace
}  // namespace tollvane
