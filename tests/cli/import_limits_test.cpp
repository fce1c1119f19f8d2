// import within bounds: a CSV holds at most 16 MiB, and its peak memory is a
// small multiple of the file, whatever the file holds; an endless input ends.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "generator/mac_list_import.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class ImportLimitsTest : public TCliTest {
 protected:
  // Runs import on `csv` in the scratch folder, its own peak memory measured.
  TChildResult Import(const std::string& csv, const std::function<bool()>& beforeExec) {
    const TChild child = StartChild(
        kCli, {"import", "--csv", csv, "-o", dir.File("list.txt"), "--force", "--no-sync"},
        dir.File("import.out"), dir.File("import.err"), beforeExec);
    return WaitChild(child);
  }
  // Writes `head`, then `fill` up to `size` bytes, then `tail` within them.
  std::string WriteCsv(const std::string& name, const std::string& head, char fill,
                       std::size_t size, const std::string& tail) {
    const std::string path = dir.File(name);
    std::ofstream out(path, std::ios::binary);
    out << head << std::string(size - head.size() - tail.size(), fill) << tail;
    return path;
  }
};

TEST_F(ImportLimitsTest, AnEndlessOrLargerInputIsRefusedAfterTheLimit) {
  const TChildResult endless = Import("-", [] {
    const int zero = ::open("/dev/zero", O_RDONLY);
    return zero >= 0 && ::dup2(zero, 0) == 0;
  });
  EXPECT_EQ(endless.status, 65);
  EXPECT_EQ(endless.err,
            "tollvane-cli: standard input: larger than 16 MiB, the most a CSV may hold; nothing "
            "written\n");
  const std::string large = WriteCsv("large.csv", "MAC,Password\n", '\n', kMaxCsvBytes + 1, "");
  const TChildResult refused = Import(large, {});
  EXPECT_EQ(refused.status, 65);
  EXPECT_EQ(refused.err, "tollvane-cli: " + large +
                             ": larger than 16 MiB, the most a CSV may hold; nothing "
                             "written\n");
  EXPECT_FALSE(fs::exists(dir.File("list.txt")));
}

// A row of 16 MiB of empty cells, and a header of as many columns: each
// value costs nothing beyond the file's own bytes.
#if defined(__SANITIZE_THREAD__)
constexpr long kFilesOfMemory = 12;  // the sanitizer shadows every byte used
#else
constexpr long kFilesOfMemory = 3;
#endif
TEST_F(ImportLimitsTest, PeakMemoryIsASmallMultipleOfTheFile) {
  const std::string small = WriteCsv("small.csv", "MAC,Password\n0004F2A1B2C3,p", ',', 4096, "\n");
  const TChildResult base = Import(small, KeepLittleFreedMemory);
  ASSERT_EQ(base.status, 0);
  const long file = static_cast<long>(kMaxCsvBytes >> 10);

  const std::string cells =
      WriteCsv("cells.csv", "MAC,Password\n0004F2A1B2C3,p", ',', kMaxCsvBytes, "\n");
  const TChildResult row = Import(cells, KeepLittleFreedMemory);
  EXPECT_EQ(row.status, 0) << row.err;
  EXPECT_EQ(ReadFile(dir.File("list.txt")),
            "# MAC address, display name, user name, register name, password[, second "
            "account]\n0004F2A1B2C3,,,,p\n");
  EXPECT_LT(row.peakKiB - base.peakKiB, kFilesOfMemory * file)
      << base.peakKiB << " KiB, then " << row.peakKiB;

  const std::string header = WriteCsv("header.csv", "MAC,Password", ',', kMaxCsvBytes, "\n");
  const TChildResult columns = Import(header, KeepLittleFreedMemory);
  EXPECT_EQ(columns.status, 65);
  EXPECT_EQ(columns.err, "tollvane-cli: " + header +
                             ": row 1: has more than 16384 columns, more than a spreadsheet "
                             "holds\n");
  EXPECT_LT(columns.peakKiB - base.peakKiB, kFilesOfMemory * file)
      << base.peakKiB << " KiB, then " << columns.peakKiB;
}

}  // namespace
}  // namespace tollvane
