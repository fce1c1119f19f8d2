#include "generator/device_writer.h"

#include <cerrno>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "crypto/exceptions.h"
#include "generator/device_file_name.h"
#include "tests/generator/fake_store.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

using testing::TFakeStore;

TEST(BuildOutputPathTest, FolderPrefixMacAndExtension) {
  struct Case {
    const char* templatePath;
    const char* prefix;
    const char* mac;
    const char* expected;
  } cases[] = {
      {"Standardcfg.dat", "", "001122AABBCC", "001122AABBCC.dat"},
      {"/srv/tftp/std.cfg", "", "001122aabbcc", "/srv/tftp/001122aabbcc.dat"},
      {"cfg/std.cfg", "cfg", "001122AABBCC", "cfg/cfg001122AABBCC.dat"},
#ifdef _WIN32
      {"a\\b\\std.cfg", "", "X", "a\\b\\X.dat"},  // "\" divides folders on Windows
#else
      {"a\\b\\std.cfg", "", "X", "X.dat"},  // "\" divides nothing here
#endif
      {"/srv/", "p-", "", "/srv/p-.dat"},
      {"std.cfg", "", "", ".dat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildOutputPath(c.templatePath, c.prefix, c.mac), c.expected) << c.templatePath;
  }
}

TEST(BuildOutputPathTest, OutputFolderTakesThePlaceOfTheTemplatesFolder) {
  struct Case {
    const char* outputFolder;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {"", "", "/srv/tftp/001122AABBCC.dat"},
      {"/out", "", "/out/001122AABBCC.dat"},
      {"/out/", "p-", "/out/p-001122AABBCC.dat"},
      {"out", "p-", "out/p-001122AABBCC.dat"},
      {"/", "", "/001122AABBCC.dat"},
#ifdef _WIN32
      {"C:\\rollout\\missing\\", "", "C:\\rollout\\missing\\001122AABBCC.dat"},
      {"C:\\rollout", "", "C:\\rollout/001122AABBCC.dat"},
#else
      {"out\\", "", "out\\/001122AABBCC.dat"},  // a folder whose name ends in "\"
#endif
  };
  for (const Case& c : cases) {
    TGenerationSettings settings;
    settings.TemplatePath = "/srv/tftp/std.cfg";
    settings.OutputFolder = c.outputFolder;
    settings.FilePrefix = c.prefix;
    EXPECT_EQ(BuildOutputPath(settings, "001122AABBCC"), c.expected) << c.outputFolder;
  }
}

TEST(BuildOutputPathTest, DeviceFilesStandInTheFolderThePrefixNames) {
  struct Case {
    const char* prefix;
    const char* folder;
    const char* namePrefix;
  } cases[] = {
      {"", "/out/", ""},
      {"p-", "/out/", "p-"},
      {"sub/p-", "/out/sub/", "p-"},
      {"a/b/", "/out/a/b/", ""},
#ifdef _WIN32
      {"sub\\p-", "/out/sub\\", "p-"},
#else
      {"sub\\p-", "/out/", "sub\\p-"},
#endif
  };
  for (const Case& c : cases) {
    TGenerationSettings settings;
    settings.OutputFolder = "/out";
    settings.FilePrefix = c.prefix;
    const TDeviceFileFolder where = DeviceFileFolderOf(settings);
    EXPECT_EQ(where.Folder, c.folder) << c.prefix;
    EXPECT_EQ(where.NamePrefix, c.namePrefix) << c.prefix;
    EXPECT_EQ(where.Folder + where.NamePrefix + "001122AABBCC.dat",
              BuildOutputPath(settings, "001122AABBCC"));
  }
}

TDeviceEntry CommaEntry(bool second) {
  TDeviceEntry e;
  e.MacAddress = "001122AABBCC";
  e.Account1 = {"Alice ", "1001", "r1001", "pw1"};
  e.HasSecondAccount = second;
  e.Account2 = {"Bob", "1002", "r1002", "p,w2"};
  return e;
}

TDeviceEntry BlockEntry() {
  TDeviceEntry e;
  e.Format = mfBlock;
  e.MacAddress = "001122AABBCC";
  e.ConfigLines = {"x=1", "y = 2"};
  return e;
}

std::string Text(const TDeviceEntry& entry, std::string_view templateText,
                 TEncryptionMethod method = emNone) {
  TTemplateText t;
  t.Assign(templateText);
  std::string out;
  BuildDeviceText(entry, t, method, out);
  return out;
}

const std::string kAccount1 =
    "ph1Realm1DisplayName=Alice \r\nph1Realm1UserName=1001\r\n"
    "ph1Realm1RegisterName=r1001\r\nph1Realm1RegisterPass=pw1\r\n";
const std::string kAccount2 =
    "ph2Realm1Active=1\r\nph2Realm1DisplayName=Bob\r\nph2Realm1UserName=1002\r\n"
    "ph2Realm1RegisterName=r1002\r\nph2Realm1RegisterPass=p,w2\r\n";

TEST(DeviceTextTest, CommaEntryGoesBehindEveryKeyLine) {
  EXPECT_EQ(Text(CommaEntry(false), "a=1\nph1Realm1Active=1\nb=2\n"),
            "a=1\r\nph1Realm1Active=1\r\n" + kAccount1 + "b=2\r\n");
  EXPECT_EQ(Text(CommaEntry(true), "ph1Realm1Active=1\n"),
            "ph1Realm1Active=1\r\n" + kAccount1 + kAccount2);
  // A plain substring test, exact case: a comment mentioning the key counts,
  // the key in other case does not; two key lines get the lines twice.
  EXPECT_EQ(Text(CommaEntry(false), "# see ph1Realm1Active\nPH1REALM1ACTIVE=1\nph1Realm1Active=1"),
            "# see ph1Realm1Active\r\n" + kAccount1 + "PH1REALM1ACTIVE=1\r\nph1Realm1Active=1" +
                kAccount1);
  EXPECT_EQ(Text(CommaEntry(false), "no key\n"), "no key\r\n");
  EXPECT_EQ(Text(CommaEntry(false), ""), "");
}

TEST(DeviceTextTest, BlockEntryGoesBehindTheWholeTemplate) {
  EXPECT_EQ(Text(BlockEntry(), "a=1\nph1Realm1Active=1\n"),
            "a=1\r\nph1Realm1Active=1\r\nx=1\r\ny = 2\r\n");
  EXPECT_EQ(Text(BlockEntry(), "last"), "lastx=1\r\ny = 2\r\n");
  EXPECT_EQ(Text(BlockEntry(), ""), "x=1\r\ny = 2\r\n");
}

TEST(DeviceTextTest, RC4TextStartsWithItsHeaderLine) {
  EXPECT_EQ(Text(BlockEntry(), "", emRC4), "$TXT\r\r\nx=1\r\ny = 2\r\n");
  EXPECT_EQ(Text(CommaEntry(false), "", emRC4), "$TXT\r\r\n");
  EXPECT_EQ(Text(CommaEntry(false), "a\n", emDES), "a\r\n");
}

TEST(DeviceTextTest, LongTemplateLinesStayWhole) {
  const std::string longLine = std::string(600, 'v') + "ph1Realm1Active" + std::string(600, 'w');
  EXPECT_EQ(Text(CommaEntry(false), longLine + "\n"), longLine + "\r\n" + kAccount1);
}

// What writing one entry's device file came to.
struct TDeviceWrite {
  std::string Path;
  TWriteOutcome Outcome;
  std::string Message;  // what was logged for it; empty for none
};

// One entry as a run on one thread writes it: a look first, both halves, the
// log message.
TDeviceWrite WriteDeviceConfiguration(const TDeviceEntry& entry,
                                      const TGenerationSettings& settings,
                                      const TTemplateText& templateText, int lineNumber,
                                      TGenerationLog& log, TDeviceFileStore& store) {
  TDeviceWrite write{BuildOutputPath(settings, entry.MacAddress), {wsExists}, {}};
  if (!store.Exists(write.Path)) {
    std::string text;
    std::unique_ptr<TStagedFile> staged;
    write.Outcome =
        StageDeviceFile(entry, settings, templateText, write.Path, store, text, staged);
    if (staged) write.Outcome = NameDeviceFile(*staged, write.Path, settings.Method);
  }
  write.Message = WriteOutcomeMessage(write.Outcome, lineNumber, write.Path, settings.Method);
  if (!write.Message.empty()) log.Append(write.Message);
  return write;
}

class WriteDeviceTest : public ::testing::Test {
 protected:
  TWriteStatus Write(TDeviceEntry entry, TEncryptionMethod method = emNone) {
    settings.Method = method;
    const TDeviceWrite write =
        WriteDeviceConfiguration(entry, settings, templateText, 7, log, store);
    last = write.Outcome;
    EXPECT_EQ(write.Path, "/cfg/" + entry.MacAddress + ".dat");
    EXPECT_TRUE(log.Text().ends_with(write.Message));
    return last.Status;
  }
  TWriteOutcome last;
  TGenerationSettings settings{"/cfg/std.cfg", "", "", "Fjord572", emNone, ""};
  TTemplateText templateText;
  TStringGenerationLog log;
  TFakeStore store;
};

TEST_F(WriteDeviceTest, WritesTheFileOnce) {
  templateText.Assign("ph1Realm1Active=1\n");
  EXPECT_EQ(Write(CommaEntry(false)), wsWritten);
  EXPECT_EQ(store.files.at("/cfg/001122AABBCC.dat"), "ph1Realm1Active=1\r\n" + kAccount1);
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(Write(CommaEntry(true)), wsExists);
  EXPECT_EQ(store.files.at("/cfg/001122AABBCC.dat"), "ph1Realm1Active=1\r\n" + kAccount1);
  EXPECT_EQ(log.Text(),
            "Line parse error on line:7 >>> New Configuration File exist, Maybe duplicate MAC "
            "address in the input file !!!\r\n");
}

TEST_F(WriteDeviceTest, FileCreatedMeanwhileIsReportedAsExisting) {
  store.publishError = EEXIST;
  EXPECT_EQ(Write(CommaEntry(false)), wsExists);
  EXPECT_EQ(log.Text(),
            "Line parse error on line:7 >>> New Configuration File exist, Maybe duplicate MAC "
            "address in the input file !!!\r\n");
}

TEST_F(WriteDeviceTest, FailedCreateIsLoggedForPlainAndRC4AndRaisedForDESWithItsReason) {
  store.publishError = ENOSPC;
  EXPECT_EQ(Write(BlockEntry()), wsFailed);
  EXPECT_EQ(last.Error, ENOSPC);
  EXPECT_EQ(Write(BlockEntry(), emRC4), wsFailed);
  EXPECT_EQ(last.Error, ENOSPC);
  const std::string message =
      "Line parse error on line:7 >>> Cannot create file /cfg/001122AABBCC.dat !!!\r\n";
  EXPECT_EQ(log.Text(), message + message);
  try {
    Write(BlockEntry(), emDES);
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file /cfg/001122AABBCC.dat");
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
  }
}

TEST_F(WriteDeviceTest, TextsTooLongForTheCipherAreRefused) {
  // DES takes a staged text of up to 20000 bytes, RC4 one of up to 3000.
  struct Case {
    TEncryptionMethod method;
    std::size_t stagedLength;
    bool written;
  } cases[] = {
      {emDES, 20000, true}, {emDES, 20001, false}, {emRC4, 2998, true},
      {emRC4, 2999, true},  {emRC4, 3000, true},   {emRC4, 3001, false},
  };
  for (const Case& c : cases) {
    const std::size_t header = c.method == emRC4 ? 7 : 0;
    // One template line of the wanted length (its CR LF included), no key.
    templateText.Assign(std::string(c.stagedLength - header - 2, 'x') + "\n");
    store.files.clear();
    const std::string before = log.Text();
    EXPECT_EQ(Write(CommaEntry(false), c.method), c.written ? wsWritten : wsTooLong)
        << c.stagedLength;
    EXPECT_EQ(store.files.size(), c.written ? 1u : 0u);
    // check foresees the same outcome.
    testing::TScratchDir dir;
    TGenerationSettings checked = settings;
    checked.TemplatePath = dir.File("std.cfg");
    TDryRunDeviceFileStore dryRun;
    TStringGenerationLog dryLog;
    EXPECT_EQ(WriteDeviceConfiguration(CommaEntry(false), checked, templateText, 7, dryLog, dryRun)
                  .Outcome.Status,
              last.Status);
    if (!c.written) {
      EXPECT_EQ(last.Limit, c.method == emDES ? 20000u : 3000u);
    }
    const std::string cipher = c.method == emDES ? "DES" : "RC4";
    const std::string max = c.method == emDES ? "20000" : "3000";
    EXPECT_EQ(log.Text().substr(before.size()),
              c.written ? ""
                        : "Line parse error on line:7 >>> Configuration too long for " + cipher +
                              " encryption (max " + max + " bytes), file not created !!!\r\n");
  }
}

}  // namespace
}  // namespace tollvane
