/*
 * Tests the way of one device entry from its parsed fields to a named file. BuildDeviceText merges
 * entry and template into a text, StageDeviceFile checks its length against the method's limit and
 * hands it to the store, and NameDeviceFile gives the staged file its name; the outcome of either
 * step becomes a log message. The first tests look at the text alone, the next ones at the two
 * steps over a store in memory, and the last ones at the same outcomes through
 * GenerateConfigurations. A name is given once, and a file standing there keeps its content.
 */
#include "generator/device_writer.h"

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/exceptions.h"
#include "generator/generation_run.h"
#include "tests/generator/fake_store.h"
#include "tests/support/device_files.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

using testing::kExistsDetail;
using testing::TFakeStore;
using testing::TScratchDir;

// The values hold edge cases that must reach the file unchanged: a display name ending in a blank
// and a password with a comma in it. The second account is filled in even when `second` is false,
// so the expected texts show that HasSecondAccount alone decides whether it is written.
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

// Gives the text before any encryption; the method matters here only for the header line it may
// put in front.
std::string Text(const TDeviceEntry& entry, std::string_view templateText,
                 TEncryptionMethod method = emNone) {
  TTemplateText t;
  t.Assign(templateText);
  std::string out;
  BuildDeviceText(entry, t, MethodRow(method), out);
  return out;
}

const std::string kAccount1 =
    "ph1Realm1DisplayName=Alice \r\nph1Realm1UserName=1001\r\n"
    "ph1Realm1RegisterName=r1001\r\nph1Realm1RegisterPass=pw1\r\n";
// Starts with its own Active line, which the first account's lines lack: they follow the template
// line that carries that key.
const std::string kAccount2 =
    "ph2Realm1Active=1\r\nph2Realm1DisplayName=Bob\r\nph2Realm1UserName=1002\r\n"
    "ph2Realm1RegisterName=r1002\r\nph2Realm1RegisterPass=p,w2\r\n";

// The account lines go directly behind the line holding the key. A last line without a line break
// gets none added, so the first account line continues it. A template without the key takes no
// account lines, and that is no error.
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

// The key line has no effect on a block entry. Each of its lines ends in CR LF, but a template
// whose last line has no break is not given one: "last" and "x=1" become "lastx=1".
TEST(DeviceTextTest, BlockEntryGoesBehindTheWholeTemplate) {
  EXPECT_EQ(Text(BlockEntry(), "a=1\nph1Realm1Active=1\n"),
            "a=1\r\nph1Realm1Active=1\r\nx=1\r\ny = 2\r\n");
  EXPECT_EQ(Text(BlockEntry(), "last"), "lastx=1\r\ny = 2\r\n");
  EXPECT_EQ(Text(BlockEntry(), ""), "x=1\r\ny = 2\r\n");
}

// The header is there even when template and entry add nothing, so an RC4 text is never empty. DES
// gets no header.
TEST(DeviceTextTest, RC4TextStartsWithItsHeaderLine) {
  EXPECT_EQ(Text(BlockEntry(), "", emRC4), "$TXT\r\r\nx=1\r\ny = 2\r\n");
  EXPECT_EQ(Text(CommaEntry(false), "", emRC4), "$TXT\r\r\n");
  EXPECT_EQ(Text(CommaEntry(false), "a\n", emDES), "a\r\n");
}

// The line has 600 + 15 + 600 = 1215 characters with the key in the middle. If it were read in
// pieces, the key could be missed or the account lines could land inside the line.
TEST(DeviceTextTest, LongTemplateLinesStayWhole) {
  const std::string longLine = std::string(600, 'v') + "ph1Realm1Active" + std::string(600, 'w');
  EXPECT_EQ(Text(CommaEntry(false), longLine + "\n"), longLine + "\r\n" + kAccount1);
}

const std::string kPath = "/cfg/001122AABBCC.dat";
const std::string kExists =
    "Line parse error on line:7 >>> New Configuration File exist, Maybe duplicate MAC address in "
    "the input file !!!\r\n";

// The two halves of writing one device file, StageDeviceFile and
// NameDeviceFile, with a store in memory, and what the run logs of their
// outcome.
class WriteDeviceTest : public ::testing::Test {
 protected:
  // Drops what an earlier call staged, so that a null `staged` afterwards means this call was
  // refused. NameDeviceFile needs the object, so Stage has to come before Name.
  TWriteOutcome Stage(const TDeviceEntry& entry, TEncryptionMethod method = emNone) {
    settings.Method = method;
    staged.reset();
    return StageDeviceFile(entry, MethodRow(method), settings.KeyText, templateText, kPath, store,
                           text, staged);
  }
  // A failed EXPECT does not leave the function, so the null check below is what keeps a test from
  // dereferencing an empty pointer.
  TWriteOutcome Name(TEncryptionMethod method = emNone) {
    EXPECT_NE(staged, nullptr);
    return staged ? NameDeviceFile(*staged, kPath, MethodRow(method)) : TWriteOutcome{wsFailed};
  }
  static std::string Message(const TWriteOutcome& outcome, TEncryptionMethod method = emNone) {
    return WriteOutcomeMessage(outcome, 7, kPath, MethodRow(method));
  }
  TGenerationSettings settings{"/cfg/std.cfg", "", "", "Fjord572", emNone, ""};
  TTemplateText templateText;
  TFakeStore store;
  std::string text;
  std::unique_ptr<TStagedFile> staged;
};

TEST_F(WriteDeviceTest, NothingIsSeenUntilTheStagedFileIsNamedAndANameIsGivenOnce) {
  templateText.Assign("ph1Realm1Active=1\n");
  EXPECT_EQ(Stage(CommaEntry(false)).Status, wsWritten);
  // Staging must leave no trace at the final name; the store gets the file only through Name.
  EXPECT_TRUE(store.files.empty());
  EXPECT_TRUE(store.published.empty());
  const TWriteOutcome named = Name();
  EXPECT_EQ(named.Status, wsWritten);
  EXPECT_EQ(Message(named), "");
  EXPECT_EQ(store.files,
            (std::map<std::string, std::string>{{kPath, "ph1Realm1Active=1\r\n" + kAccount1}}));
  // A second entry of the same MAC address: its file is staged, its name refused.
  EXPECT_EQ(Stage(CommaEntry(true)).Status, wsWritten);
  const TWriteOutcome again = Name();
  EXPECT_EQ(again.Status, wsExists);
  EXPECT_EQ(Message(again), kExists);
  // The refused entry has two accounts and the first had one, so an overwritten file would show
  // here.
  EXPECT_EQ(store.files,
            (std::map<std::string, std::string>{{kPath, "ph1Realm1Active=1\r\n" + kAccount1}}));
}

TEST_F(WriteDeviceTest, FileCreatedMeanwhileIsReportedAsExisting) {
  // The store holds no file, yet publishing answers EEXIST, as when another program creates the
  // file between the look and the write. That error has to end up as wsExists and not as wsFailed.
  store.publishError = EEXIST;
  ASSERT_EQ(Stage(CommaEntry(false)).Status, wsWritten);
  const TWriteOutcome named = Name();
  EXPECT_EQ(named.Status, wsExists);
  EXPECT_EQ(Message(named), kExists);
  EXPECT_TRUE(store.files.empty());
}

TEST_F(WriteDeviceTest, FailedCreateIsAnOutcomeForPlainAndRC4AndRaisedForDESWithItsReason) {
  store.publishError = ENOSPC;
  for (const TEncryptionMethod method : {emNone, emRC4}) {
    ASSERT_EQ(Stage(BlockEntry(), method).Status, wsWritten);
    const TWriteOutcome named = Name(method);
    EXPECT_EQ(named.Status, wsFailed);
    EXPECT_EQ(named.Error, ENOSPC);
    EXPECT_EQ(Message(named, method),
              "Line parse error on line:7 >>> Cannot create file /cfg/001122AABBCC.dat !!!\r\n");
  }
  ASSERT_EQ(Stage(BlockEntry(), emDES).Status, wsWritten);
  // For DES the failure leaves NameDeviceFile as an exception. Its text has neither the line
  // number nor the closing " !!!", and ErrorCode keeps the reason.
  try {
    Name(emDES);
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file /cfg/001122AABBCC.dat");
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
  }
  EXPECT_TRUE(store.files.empty());
}

// DES takes a staged text of up to 20000 bytes, RC4 one of up to 3000.
struct TLengthCase {
  TEncryptionMethod method;
  std::size_t stagedLength;
  bool written;
};
// Both limits are met from each side: 20000 and 3000 bytes still pass, one byte more does not.
const TLengthCase kLengthCases[] = {
    {emDES, 20000, true}, {emDES, 20001, false}, {emRC4, 2998, true},
    {emRC4, 2999, true},  {emRC4, 3000, true},   {emRC4, 3001, false},
};

// One template line of the staged length (its CR LF included), no key.
std::string TemplateOfStagedLength(const TLengthCase& c) {
  // The RC4 header "$TXT\r\r\n" is 7 bytes and counts toward the limit. For 3000 bytes that leaves
  // 3000 - 7 - 2 = 2991 "x"; the LF becomes CR LF, giving 2993, and the header makes it 3000. With
  // no key in the line, a comma entry adds nothing to that length.
  const std::size_t header = c.method == emRC4 ? 7 : 0;
  return std::string(c.stagedLength - header - 2, 'x') + "\n";
}

std::string TooLongDetail(TEncryptionMethod method) {
  return method == emDES
             ? " >>> Configuration too long for DES encryption (max 20000 bytes), file not "
               "created !!!\r\n"
             : " >>> Configuration too long for RC4 encryption (max 3000 bytes), file not "
               "created !!!\r\n";
}

TEST_F(WriteDeviceTest, TextsTooLongForTheCipherAreRefusedAndNothingIsStaged) {
  for (const TLengthCase& c : kLengthCases) {
    SCOPED_TRACE(c.stagedLength);
    templateText.Assign(TemplateOfStagedLength(c));
    // Every case uses the same path, so a file left from the case before would turn the naming
    // into wsExists.
    store.files.clear();
    const TWriteOutcome outcome = Stage(CommaEntry(false), c.method);
    if (c.written) {
      EXPECT_EQ(outcome.Status, wsWritten);
      EXPECT_EQ(Name(c.method).Status, wsWritten);
      EXPECT_EQ(store.files.size(), 1u);
    } else {
      EXPECT_EQ(outcome.Status, wsTooLong);
      EXPECT_EQ(outcome.Limit, c.method == emDES ? 20000u : 3000u);
      EXPECT_EQ(staged, nullptr);
      EXPECT_TRUE(store.files.empty());
      EXPECT_EQ(Message(outcome, c.method), "Line parse error on line:7" + TooLongDetail(c.method));
    }
  }
}

// The same outcomes as the run meets them: it looks first (an entry whose
// file exists is not staged at all), stages and names each entry, and logs
// the outcome with the entry's line.
class WriteThroughTheRunTest : public ::testing::Test {
 protected:
  WriteThroughTheRunTest() { dir.Write("std.cfg", "ph1Realm1Active=1\n"); }
  // Each call writes the list anew and replaces `summary`, so counts are those of the latest run,
  // while the store keeps its files from run to run. If the run throws, `summary` keeps its former
  // value.
  std::string Run(std::string_view list, TEncryptionMethod method, TDeviceFileStore& into) {
    dir.Write("list.txt", list);
    const TGenerationSettings settings{
        dir.File("std.cfg"), dir.File("list.txt"), "", "Fjord572", method, ""};
    TStringGenerationLog log;
    summary = GenerateConfigurations(settings, log, into);
    return log.Text();
  }
  std::string Run(std::string_view list, TEncryptionMethod method = emNone) {
    return Run(list, method, store);
  }
  TScratchDir dir;
  TFakeStore store;
  TGenerationSummary summary;
  // Has to stay below `dir`: members are initialised in the order they are declared, and this one
  // calls it.
  const std::string path = dir.File("001122AABBCC.dat");
};

// Ends in a line break, so that kEntry + kEntry is a list of two lines.
const std::string kEntry = "001122AABBCC,Alice,1001,r1001,pw1\n";
const std::string kAlice =
    "ph1Realm1Active=1\r\nph1Realm1DisplayName=Alice\r\nph1Realm1UserName=1001\r\n"
    "ph1Realm1RegisterName=r1001\r\nph1Realm1RegisterPass=pw1\r\n";

TEST_F(WriteThroughTheRunTest, AnExistingFileIsLookedForFirstAndLeftAsItIs) {
  EXPECT_EQ(Run(kEntry), "# Done ! \r\n");
  EXPECT_EQ(store.files, (std::map<std::string, std::string>{{path, kAlice}}));
  EXPECT_EQ(Run(kEntry + kEntry), "Line parse error on line:1" + kExistsDetail +
                                      "Line parse error on line:2" + kExistsDetail +
                                      "# Done ! \r\n");
  EXPECT_EQ(summary.FilesExisting, 2);
  // Still the one path of the first run: the two entries of the second run were stopped by the
  // look and never reached Publish.
  EXPECT_EQ(store.published, std::vector<std::string>{path});
  EXPECT_EQ(store.files, (std::map<std::string, std::string>{{path, kAlice}}));
  // Whatever stands at the name, the look finds it before anything is written.
  store.files.clear();
  store.published.clear();
  store.existsOnCheck = true;
  EXPECT_EQ(Run(kEntry), "Line parse error on line:1" + kExistsDetail + "# Done ! \r\n");
  EXPECT_TRUE(store.published.empty());
  EXPECT_TRUE(store.files.empty());
}

TEST_F(WriteThroughTheRunTest, FileCreatedMeanwhileAndFailedCreateAreLoggedWithTheirLine) {
  store.publishError = EEXIST;
  EXPECT_EQ(Run(kEntry), "Line parse error on line:1" + kExistsDetail + "# Done ! \r\n");
  EXPECT_EQ(summary.FilesExisting, 1);
  store.publishError = ENOSPC;
  for (const TEncryptionMethod method : {emNone, emRC4}) {
    EXPECT_EQ(Run(kEntry, method), "Line parse error on line:1 >>> Cannot create file " + path +
                                       " !!!\r\n# Done ! \r\n");
    EXPECT_EQ(summary.FilesFailed, 1);
  }
  // The exception passes through GenerateConfigurations to the caller, so there is no log text to
  // compare.
  EXPECT_THROW(Run(kEntry, emDES), EFCreateError);
  EXPECT_TRUE(store.files.empty());
}

TEST_F(WriteThroughTheRunTest, TextsTooLongForTheCipherAreLoggedAndCheckForeseesThem) {
  for (const TLengthCase& c : kLengthCases) {
    SCOPED_TRACE(c.stagedLength);
    dir.Write("std.cfg", TemplateOfStagedLength(c));
    const std::string expected =
        c.written ? "# Done ! \r\n"
                  : "Line parse error on line:1" + TooLongDetail(c.method) + "# Done ! \r\n";
    // The path is the same in every case; without this the run would find the earlier file and log
    // it as existing.
    store.files.clear();
    EXPECT_EQ(Run(kEntry, c.method), expected);
    EXPECT_EQ(store.files.size(), c.written ? 1u : 0u);
    EXPECT_EQ(summary.LinesRejected, c.written ? 0 : 1);
    // Nothing is to be created here, yet the log must be the same, so a dry run has to build the
    // text and check its length as well.
    TDryRunDeviceFileStore dryRun;
    EXPECT_EQ(Run(kEntry, c.method, dryRun), expected);
  }
}

}  // namespace
}  // namespace tollvane
