// The order of the tests an entry meets on its way to the disk: a device file
// that exists (on disk before the run, or written for an earlier line of it)
// is reported as existing before the entry's text is built, so only an entry
// whose file does not exist is refused as too long for the cipher. It holds
// for every method, for a run and a dry run, with and without updating, and
// whatever the number of workers: the expected logs here are fixed, not taken
// from a run on one thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generator/device_file_store.h"
#include "generator/generation_run.h"
#include "generator/updating_store.h"
#include "tests/support/device_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_seed.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::kExistsDetail;
using testing::ReadFile;
using testing::TestMac;
using testing::TScratchDir;

const std::string kTemplate = "a=1\r\nph1Realm1Active=1\r\nb=2\r\n";
const std::string kOld = "an older device file\r\n";
// A display name that makes a text too long for either cipher.
const std::string kLongName(21000, 'n');

std::unique_ptr<TDeviceFileStore> StoreFor(bool update, bool dryRun) {
  if (update) return std::make_unique<TUpdatingDeviceFileStore>(dryRun, false);
  if (dryRun) return std::make_unique<TDryRunDeviceFileStore>();
  return std::make_unique<TDiskDeviceFileStore>(false);
}

std::string TooLongDetail(TEncryptionMethod method) {
  return method == emRC4 ? " >>> Configuration too long for RC4 encryption (max 3000 bytes), file "
                           "not created !!!\r\n"
                         : " >>> Configuration too long for DES encryption (max 20000 bytes), file "
                           "not created !!!\r\n";
}

std::string LogLine(int line, const std::string& detail) {
  return "Line parse error on line:" + std::to_string(line) + detail;
}

enum TExisting { exNone, exOnDisk, exEarlierInRun };

TEST(OutcomeOrderTest, ExistsComesBeforeTooLong) {
  TScratchDir dir;
  int folder = 0;
  for (const TEncryptionMethod method : {emNone, emRC4, emDES}) {
    for (const bool update : {false, true}) {
      for (const bool dryRun : {false, true}) {
        for (const TExisting existing : {exNone, exOnDisk, exEarlierInRun}) {
          for (const bool tooLong : {false, true}) {
            for (const int workers : {0, 3, 16}) {
              SCOPED_TRACE("method " + std::to_string(method) + (update ? " update" : "") +
                           (dryRun ? " dry run" : "") + " existing " + std::to_string(existing) +
                           (tooLong ? " too long" : "") + " workers " + std::to_string(workers));
              const std::string out = dir.File("run" + std::to_string(++folder));
              fs::create_directory(out);
              const std::string mac = TestMac(1);
              const std::string device = out + "/" + mac + ".dat";
              std::string list;
              if (existing == exEarlierInRun) list += mac + ",A,1,2,p\n";
              list += mac + "," + (tooLong ? kLongName : "B") + ",1,2,p\n";
              list += TestMac(2) + ",C,1,2,p\n";  // an entry after it is still written
              const int line = existing == exEarlierInRun ? 2 : 1;
              if (existing == exOnDisk)
                dir.Write("run" + std::to_string(folder) + "/" + mac + ".dat", kOld);
              dir.Write("run" + std::to_string(folder) + "/std.cfg", kTemplate);
              dir.Write("run" + std::to_string(folder) + "/list.txt", list);

              TGenerationSettings settings{
                  out + "/std.cfg", out + "/list.txt", "", "Fjord572", method, ""};
              settings.Workers = workers;
              const std::unique_ptr<TDeviceFileStore> store = StoreFor(update, dryRun);
              TStringGenerationLog log;
              const TGenerationSummary summary = GenerateConfigurations(settings, log, *store);

              const bool exists = existing == exEarlierInRun || (existing == exOnDisk && !update);
              const bool refused = !exists && tooLong && method != emNone;
              std::string expected;
              if (exists) expected = LogLine(line, kExistsDetail);
              if (refused) expected = LogLine(line, TooLongDetail(method));
              EXPECT_EQ(log.Text(), expected + "# Done ! \r\n");
              EXPECT_EQ(summary.FilesExisting, exists ? 1 : 0);
              EXPECT_EQ(summary.LinesRejected, refused ? 1 : 0);
              const bool replaced = existing == exOnDisk && update && !refused;
              EXPECT_EQ(summary.FilesUpdated, replaced ? 1 : 0);
              EXPECT_EQ(summary.FilesWritten,
                        1 + (existing == exEarlierInRun || (existing == exNone && !refused)));
              // What stands at the name: the older file, the first line's, or this one's.
              const std::string bytes = ReadFile(device);
              if (dryRun || (existing == exOnDisk && !replaced)) {
                EXPECT_EQ(bytes, existing == exOnDisk ? kOld : "<missing>");
              } else if (existing == exNone && refused) {
                EXPECT_EQ(bytes, "<missing>");
              } else {
                EXPECT_NE(bytes, "<missing>");
                EXPECT_NE(bytes, kOld);
              }
            }
          }
        }
      }
    }
  }
}

// Random lists, as a careless administrator writes them (telephones listed
// twice, in both formats' worth of lengths, some too long for the cipher,
// some with a file on disk already): every store and method gives, with any
// number of workers, the log, the counts and the files of a run on one thread.
TEST(OutcomeOrderTest, RandomListsGiveWhatOneThreadGives) {
  const unsigned seed = testing::TestSeed();
  SCOPED_TRACE("random seed " + std::to_string(seed) + " (TOLLVANE_TEST_SEED runs it again)");
  std::mt19937 random(seed);
  TScratchDir dir;
  int folder = 0;
  for (int round = 0; round < 12; ++round) {
    std::string list;
    std::vector<int> onDisk;
    const int phones = std::uniform_int_distribution<int>(5, 40)(random);
    for (int i = 0; i < phones; ++i) {
      const int phone = std::uniform_int_distribution<int>(0, phones / 2)(random);
      const int length = std::uniform_int_distribution<int>(0, 3)(random);
      const std::string name = length == 0   ? std::string(3100, 'r')   // too long for RC4
                               : length == 1 ? std::string(21000, 'd')  // for DES too
                                             : "N" + std::to_string(i);
      list += TestMac(phone) + "," + name + ",1,2,p\n";
      if (std::uniform_int_distribution<int>(0, 9)(random) == 0) list += "bad line\n";
    }
    for (int phone = 0; phone <= phones / 2; ++phone) {
      if (std::uniform_int_distribution<int>(0, 4)(random) == 0) onDisk.push_back(phone);
    }
    for (const TEncryptionMethod method : {emNone, emRC4, emDES}) {
      for (const bool update : {false, true}) {
        for (const bool dryRun : {false, true}) {
          SCOPED_TRACE("round " + std::to_string(round) + " method " + std::to_string(method) +
                       (update ? " update" : "") + (dryRun ? " dry run" : ""));
          struct TResult {
            std::string log;
            int written, updated, existing, rejected;
            std::vector<std::string> files;
          };
          const auto run = [&](int workers) {
            const std::string name = "run" + std::to_string(++folder);
            const std::string out = dir.File(name);
            fs::create_directory(out);
            dir.Write(name + "/std.cfg", kTemplate);
            dir.Write(name + "/list.txt", list);
            for (const int phone : onDisk) dir.Write(name + "/" + TestMac(phone) + ".dat", kOld);
            TGenerationSettings settings{
                out + "/std.cfg", out + "/list.txt", "", "Fjord572", method, ""};
            settings.Workers = workers;
            const std::unique_ptr<TDeviceFileStore> store = StoreFor(update, dryRun);
            TStringGenerationLog log;
            const TGenerationSummary s = GenerateConfigurations(settings, log, *store);
            TResult result{log.Text(),      s.FilesWritten,  s.FilesUpdated,
                           s.FilesExisting, s.LinesRejected, {}};
            for (int phone = 0; phone <= phones / 2; ++phone) {
              result.files.push_back(ReadFile(out + "/" + TestMac(phone) + ".dat"));
            }
            return result;
          };
          const TResult serial = run(0);
          for (const int workers : {1, 3, 16}) {
            const TResult parallel = run(workers);
            EXPECT_EQ(parallel.log, serial.log) << workers << " workers";
            EXPECT_EQ(parallel.written, serial.written) << workers << " workers";
            EXPECT_EQ(parallel.updated, serial.updated) << workers << " workers";
            EXPECT_EQ(parallel.existing, serial.existing) << workers << " workers";
            EXPECT_EQ(parallel.rejected, serial.rejected) << workers << " workers";
            EXPECT_EQ(parallel.files, serial.files) << workers << " workers";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tollvane
