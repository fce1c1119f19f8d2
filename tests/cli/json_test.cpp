// The JSON result of generate and check, read back with a real JSON parser
// and held against the log of the same run; --detailed-exitcodes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/file_access.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_schema.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing;

class JsonResultTest : public TCliTest {
 protected:
  JsonResultTest() {
    CopyExamples();
    dir.Write("test.key", "T3st-key\n");
  }
  std::vector<std::string> Args(const std::string& command, const std::string& list,
                                const std::string& method, std::vector<std::string> more = {}) {
    std::vector<std::string> args{command,     "--template",   dir.File("Standardcfg.dat"),
                                  "--maclist", dir.File(list), "--method",
                                  method,      "--key-file",   dir.File("test.key")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

// The log that the JSON document describes, rebuilt from it alone.
std::string LogOf(const json& result, bool blockFormat) {
  std::string log;
  for (const json& input : result["inputs"]) {
    log += input["input"] == "template" ? kTemplateMissing : kMacListMissing;
  }
  for (const json& entry : result["entries"]) {
    if (!entry.contains("detail")) continue;
    std::string detail = entry["detail"].get<std::string>();
    if (entry.contains("detail_hex")) {
      const std::string hex = entry["detail_hex"].get<std::string>();
      detail.clear();
      for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        detail += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
      }
    }
    log += LogLine(entry["line"].get<int>(), " >>> " + detail + "\r\n");
  }
  // A run whose template or list could not be read did not do its job, but
  // its log still ends as every run's does.
  const bool ended = result["completed"].get<bool>() || result["reason"] == "template_unreadable" ||
                     result["reason"] == "mac_list_unreadable";
  if (!ended) return log;
  if (blockFormat) {
    log += "Total " + std::to_string(result["totals"]["written"].get<int>()) + " files created";
  }
  // AddLine: after a line end the line and CR LF, else CR LF and the line.
  return log.empty() || log.ends_with("\r\n") ? log + kDone : log + "\r\n# Done ! ";
}

TEST_F(JsonResultTest, TheDocumentAgreesWithTheLogOfTheSameRun) {
  dir.Write("big.cfg", std::string(30000, 'x') + "\n");
  dir.Write("abort.txt", "#New\nMACID=0004F2C0FFEE\nEND\nMACID=00ZZ\n");
  const struct {
    std::vector<std::string> args;
    bool blockFormat;
    int status;
  } cases[] = {
      {Args("check", "MACLIST.TXT", "des"), false, 1},
      {Args("generate", "MACLIST.TXT", "des"), false, 1},
      {Args("generate", "MACLIST.TXT", "des"), false, 1},  // every file exists now
      {Args("check", "MACLIST.TXT", "des", {"--update"}), false, 1},
      {Args("generate", "BLOCKLIST.TXT", "rc4", {"--prefix", "b-"}), true, 0},
      {Args("generate", "MACLIST.TXT", "none", {"--prefix", "gone/"}), false, 74},
      {Args("check", "MACLIST.TXT", "rc4", {"--prefix", "t-", "--update"}), false, 1},
      {Args("generate", "abort.txt", "none", {"--prefix", "a-"}), true, 2},
      {{"generate", "--template", dir.File("nope.cfg"), "--maclist", dir.File("MACLIST.TXT")},
       false,
       2},
      {{"generate", "--template", dir.File("big.cfg"), "--maclist", dir.File("MACLIST.TXT"),
        "--method", "rc4", "--prefix", "big-"},
       false,
       1},
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::string logPath = dir.File("log" + std::to_string(++run) + ".txt");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--json", "--log", logPath});
    const TProcessResult r = Cli(args);
    SCOPED_TRACE(args[0] + " " + args[4] + " run " + std::to_string(run));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(SchemaViolations(r.out), "") << r.out;
    json result;
    ASSERT_NO_THROW(result = json::parse(r.out)) << r.out;
    EXPECT_EQ(result["command"], args[0]);
    EXPECT_EQ(result["status"], r.status);
    const std::string log = ReadFile(logPath);
    EXPECT_EQ(LogOf(result, c.blockFormat), log);
    // Totals count the entries; "changed" is anything written or updated.
    std::map<std::string, int> outcomes;
    for (const json& entry : result["entries"]) ++outcomes[entry["outcome"].get<std::string>()];
    if (result.contains("totals")) {
      const json& totals = result["totals"];
      EXPECT_EQ(totals["written"], outcomes["written"]);
      EXPECT_EQ(totals["updated"], outcomes["updated"]);
      EXPECT_EQ(totals["unchanged"], outcomes["unchanged"]);
      EXPECT_EQ(totals["rejected"], outcomes["rejected"] + outcomes["too_long"]);
      EXPECT_EQ(totals["failed"], outcomes["failed"]);
      EXPECT_EQ(totals["exists"], outcomes["exists"]);
    }
    EXPECT_EQ(result["changed"], outcomes["written"] + outcomes["updated"] > 0);
    for (const json& entry : result["entries"]) {
      if (!entry.contains("path")) continue;
      const std::string outcome = entry["outcome"].get<std::string>();
      EXPECT_EQ(fs::exists(entry["path"].get<std::string>()),
                outcome == "exists" || outcome == "unchanged" || outcome == "updated" ||
                    (outcome == "written" && args[0] == "generate"))
          << entry;
    }
  }
  // The log of --log is the log of a run without --json, byte for byte.
  const std::vector<std::string> again = Args("check", "MACLIST.TXT", "none");
  std::vector<std::string> withJson = again;
  withJson.insert(withJson.end(), {"--json", "--log", dir.File("again.txt")});
  const TProcessResult plain = Cli(again);
  const TProcessResult jsonRun = Cli(withJson);
  EXPECT_EQ(ReadFile(dir.File("again.txt")), plain.out);
  EXPECT_EQ(jsonRun.err, plain.err);
}

// Bytes that are not UTF-8 show as U+FFFD, and exactly in the "_hex" field.
TEST_F(JsonResultTest, BytesThatAreNotUtf8AreEscapedNeverDropped) {
  dir.Write("list.txt", "caf\xE9 \"quoted\"\t\x01\n0004F2000001,Z\xC3\xBCrich,1,1,p\n");
  const TProcessResult r =
      Cli(Args("generate", "list.txt", "none", {"--json", "--prefix", "\xFF-\xC3\xA9-"}));
  EXPECT_EQ(SchemaViolations(r.out), "") << r.out;
  json result;
  ASSERT_NO_THROW(result = json::parse(r.out)) << r.out;
  const json& rejected = result["entries"][0];
  EXPECT_EQ(rejected["detail"], "caf\xEF\xBF\xBD \"quoted\"\t\x01\n");
  EXPECT_EQ(rejected["detail_hex"], std::string("636166e9202271756f7465642209010a"));
  const json& written = result["entries"][1];
  const std::string path = dir.File("\xFF-\xC3\xA9-0004F2000001.dat");
  std::string hex;
  for (const unsigned char b : path) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 15];
  }
  EXPECT_EQ(written["path_hex"], hex);
  EXPECT_EQ(written["path"], dir.File("\xEF\xBF\xBD-\xC3\xA9-0004F2000001.dat"));
  EXPECT_FALSE(written.contains("mac_hex"));
  EXPECT_TRUE(fs::exists(testing::Utf8Path(path)));
}

// What JSON must escape: a backslash, and U+001F, the last control character
// below the space; both come back whole from the parser.
TEST_F(JsonResultTest, BackslashesAndControlCharactersAreEscaped) {
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"a backslash", "C:\\phones\\list\n"},
      {"U+001F", "unit\x1Fseparator\n"},
      {"both", "\\\x1F\\\n"},
  };
  std::string list;
  for (const auto& c : cases) list += c.line;
  dir.Write("list.txt", list);
  const TProcessResult r = Cli(Args("generate", "list.txt", "none", {"--json"}));
  EXPECT_EQ(r.status, 1);
  json result;
  ASSERT_NO_THROW(result = json::parse(r.out)) << r.out;
  ASSERT_EQ(result["entries"].size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const json& entry = result["entries"][i];
    EXPECT_EQ(entry["detail"], cases[i].line);
    EXPECT_FALSE(entry.contains("detail_hex"));
  }
}

// No control character goes out as it is, C1 (CSI U+009B, OSC U+009D) no more
// than C0 and DEL: a parser reads the same text either way, a terminal does not.
TEST_F(JsonResultTest, ControlCharactersAreEscapedAlways) {
  const std::string line =
      "a\xC2\x9B"
      "2J b\xC2\x9D"
      "0;t\x07 c\x1b[m\x7f d\xC2\xA0\n";
  dir.Write("list.txt", line);
  const TProcessResult r = Cli(Args("check", "list.txt", "none", {"--json"}));
  EXPECT_EQ(r.status, 1);
  const std::size_t at = r.out.find("\"detail\": ");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(at, r.out.find('}', at) - at),
            "\"detail\": \"a\\u009b2J b\\u009d0;t\\u0007 c\\u001b[m\\u007f d\xC2\xA0\\n\"");
  EXPECT_EQ(json::parse(r.out)["entries"][0]["detail"], line);
}

// A Ctrl-Z that cut the template or the list before other text is in the
// document, where and how much, and in the detailed status; the log is the
// log of the same run without the bytes behind the Ctrl-Z.
TEST_F(JsonResultTest, TheDocumentSaysWhereACtrlZCutAnInput) {
  const std::string templateText = ReadFile(dir.File("Standardcfg.dat"));
  const std::string list = ReadFile(dir.File("MACLIST.TXT"));
  const std::size_t half = list.find("0004F2A1B2C6");
  ASSERT_NE(half, std::string::npos);
  dir.Write("cut.cfg", templateText + "\x1a" + "sip.server=10.0.0.1\n");
  dir.Write("cut.txt", list.substr(0, half) + "\x1a" + list.substr(half));
  dir.Write("short.txt", list.substr(0, half));
  const auto run = [&](const std::string& cfg, const std::string& maclist) {
    return Cli({"check", "--template", dir.File(cfg), "--maclist", dir.File(maclist), "--method",
                "none", "--json", "--detailed-exitcodes", "--log", dir.File(cfg + ".log")});
  };
  const TProcessResult whole = run("Standardcfg.dat", "short.txt");
  const TProcessResult cut = run("cut.cfg", "cut.txt");
  EXPECT_EQ(ReadFile(dir.File("cut.cfg.log")), ReadFile(dir.File("Standardcfg.dat.log")));
  json wholeResult, cutResult;
  ASSERT_NO_THROW(wholeResult = json::parse(whole.out)) << whole.out;
  ASSERT_NO_THROW(cutResult = json::parse(cut.out)) << cut.out;
  EXPECT_EQ(SchemaViolations(cut.out), "") << cut.out;
  EXPECT_FALSE(wholeResult.contains("cut_at_ctrl_z"));
  EXPECT_EQ(cutResult["cut_at_ctrl_z"],
            json::parse("[{\"input\": \"template\", \"path\": " + json(dir.File("cut.cfg")).dump() +
                        ", \"ctrl_z_byte\": " + std::to_string(templateText.size() + 1) +
                        ", \"bytes_ignored\": 20}, {\"input\": \"mac_list\", \"path\": " +
                        json(dir.File("cut.txt")).dump() +
                        ", \"ctrl_z_byte\": " + std::to_string(half + 1) +
                        ", \"bytes_ignored\": " + std::to_string(list.size() - half) + "}]"));
  EXPECT_EQ(cutResult["entries"], wholeResult["entries"]);
  // The lines the list rejects are behind the cut: 3 for files to write,
  // and 1 where a cut is said; without the option 0 either way.
  EXPECT_EQ(whole.status, 3);
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cutResult["status"], 1);
  EXPECT_EQ(Cli({"check", "--template", dir.File("cut.cfg"), "--maclist", dir.File("cut.txt"),
                 "--method", "none"})
                .status,
            0);
}

// The fields of the contract beyond the entries: the version, a dry run, the
// folder as given, the telephones listed twice, the orphans, and why a run
// did not do its job.
TEST_F(JsonResultTest, TheDocumentNamesWhatTheRunFoundBesideTheEntries) {
  fs::create_directory(dir.Path() / "out");
  dir.Write("out/0004F2000009.dat", "an orphan");
  dir.Write("two.txt",
            "0004F2000001,A,1,1,p\n0004f2000001,B,2,2,q\n0004F2000002,C,3,3,r\n"
            "0004F2000002,D,4,4,s\n0004F2000003,E,5,5,t\n");
  const std::string out = dir.File("out");
  const struct {
    std::vector<std::string> args;
    std::string expected;  // the document without its entries
  } cases[] = {
      {Args("check", "two.txt", "none", {"--output-dir", out, "--update", "--orphans"}),
       R"({"schema_version": 1, "command": "check", "dry_run": true, "method": "none", )"
       R"("folder": ")" +
           out +
           R"(", "update": true, "inputs": [], "duplicates": [)"
           R"({"mac": "0004F2000001", "entries": 2, "spellings": ["0004F2000001", "0004f2000001"]}, )"
           R"({"mac": "0004F2000002", "entries": 2, "spellings": ["0004F2000002"]}], )"
           R"("orphans": [{"path": ")" +
           out +
           R"(/0004F2000009.dat"}], "completed": true, )"
           R"("totals": {"written": 4, "updated": 0, "unchanged": 0, "rejected": 0, "failed": 0, )"
           R"("exists": 1}, "changed": true, "status": 1})"},
      {Args("generate", "two.txt", "rc4", {"--output-dir", out + "/"}),
       R"({"schema_version": 1, "command": "generate", "dry_run": false, "method": "rc4", )"
       R"("folder": ")" +
           out +
           R"(/", "update": false, "inputs": [], "duplicates": [)"
           R"({"mac": "0004F2000001", "entries": 2, "spellings": ["0004F2000001", "0004f2000001"]}, )"
           R"({"mac": "0004F2000002", "entries": 2, "spellings": ["0004F2000002"]}], )"
           R"("completed": true, )"
           R"("totals": {"written": 4, "updated": 0, "unchanged": 0, "rejected": 0, "failed": 0, )"
           R"("exists": 1}, "changed": true, "status": 1})"},
      {Args("generate", "two.txt", "rc4", {"--output-dir", dir.File("gone")}),
       R"({"schema_version": 1, "command": "generate", "dry_run": false, "method": "rc4", )"
       R"("folder": ")" +
           dir.File("gone") +
           R"(", "update": false, "inputs": [{"input": )"
           R"("output_folder", "path": ")" +
           dir.File("gone") +
           R"(", "reason": "no such folder"}], )"
           R"("duplicates": [], "completed": false, "reason": "output_folder_unusable", )"
           R"("changed": false, "status": 2})"},
      {Args("generate", "missing.txt", "none", {"-n", "--output-dir", out}),
       R"({"schema_version": 1, "command": "check", "dry_run": true, "method": "none", )"
       R"("folder": ")" +
           out +
           R"(", "update": false, "inputs": [{"input": "mac_list", )"
           R"("path": ")" +
           dir.File("missing.txt") +
           R"(", "reason": "No such file or directory"}], )"
           R"("duplicates": [], "completed": false, "reason": "mac_list_unreadable", )"
           R"("totals": {"written": 0, "updated": 0, "unchanged": 0, "rejected": 0, "failed": 0, )"
           R"("exists": 0}, "changed": false, "status": 2})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    // The document and the lines of the same run, the latter on a copy of
    // the folder as the former found it.
    fs::remove_all(dir.Path() / "copy");
    fs::copy(dir.Path() / "out", dir.Path() / "copy");
    std::vector<std::string> document = c.args;
    document.push_back("--json");
    std::vector<std::string> lines = c.args;
    lines.push_back("--json-lines");
    const TProcessResult one = Cli(document);
    fs::remove_all(dir.Path() / "out");
    fs::rename(dir.Path() / "copy", dir.Path() / "out");
    const TProcessResult each = Cli(lines);
    EXPECT_EQ(SchemaViolations(one.out), "") << one.out;
    EXPECT_EQ(SchemaViolations(each.out, true), "") << each.out;
    EXPECT_EQ(each.status, one.status);
    EXPECT_EQ(each.err, one.err);
    // Line for line: each entry of the document, then the rest of it.
    json result;
    ASSERT_NO_THROW(result = json::parse(one.out)) << one.out;
    std::string expected;
    for (const json& entry : result["entries"]) expected += entry.dump() + "\n";
    result.erase("entries");
    EXPECT_EQ(result, json::parse(c.expected));
    expected += result.dump() + "\n";
    std::string got;
    std::istringstream stream(each.out);
    for (std::string line; std::getline(stream, line);) got += json::parse(line).dump() + "\n";
    EXPECT_EQ(got, expected);
  }
}

// The schema holds the names to their spelling: the output of a run passes,
// the same with a name of another spelling or a field left out does not.
TEST_F(JsonResultTest, TheSchemaRefusesWhatTheContractDoesNotName) {
  dir.Write("big.cfg", std::string(4000, 'x') + "\n");
  const TProcessResult r =
      Cli({"check", "--json", "--template", dir.File("big.cfg"), "--maclist",
           dir.File("MACLIST.TXT"), "--method", "rc4", "--key-file", dir.File("test.key")});
  ASSERT_EQ(SchemaViolations(r.out), "") << r.out;
  ASSERT_NE(r.out.find("\"too_long\""), std::string::npos) << r.out;
  const struct {
    std::string from, to;
  } changes[] = {{"\"too_long\"", "\"too-long\""},
                 {"\"schema_version\": 1, ", ""},
                 {"\"dry_run\": true", "\"dryRun\": true"},
                 {"\"completed\": true", "\"completed\": false"},  // with no reason
                 {"\"exists\": 0}", "\"exists\": 0, \"extra\": 1}"}};
  for (const auto& c : changes) {
    std::string doctored = r.out;
    const std::size_t at = doctored.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    doctored.replace(at, c.from.size(), c.to);
    EXPECT_NE(SchemaViolations(doctored), "") << c.to;
  }
}

// 0 for nothing changed, 3 for files changed and nothing else said; every
// other status as without the option.
TEST_F(JsonResultTest, DetailedExitCodesTellAChange) {
  dir.Write("one.txt", "0004F2000001,A,1,1,p\n");
  const struct {
    std::vector<std::string> args;
    int plain;
    int detailed;
  } steps[] = {
      {Args("check", "one.txt", "rc4"), 0, 3},
      {Args("generate", "one.txt", "rc4", {"--update"}), 0, 3},
      {Args("generate", "one.txt", "rc4", {"--update"}), 0, 0},
      {Args("check", "one.txt", "rc4", {"--update"}), 0, 0},
      {Args("generate", "MACLIST.TXT", "rc4"), 1, 1},
      {Args("check", "one.txt", "rc4", {"--prefix", "gone/"}), 74, 74},
  };
  for (const auto& step : steps) {
    std::vector<std::string> detailed = step.args;
    detailed.push_back("--detailed-exitcodes");
    // The detailed run first: a generate that changes files does it once.
    EXPECT_EQ(Cli(detailed).status, step.detailed) << step.args[0];
    if (step.args[0] == "check") {
      EXPECT_EQ(Cli(step.args).status, step.plain);
    }
  }
}

// Files replaced and none new is a change; a result that cannot be written
// fails the run, which has replaced them all the same.
TEST_F(JsonResultTest, ReplacedFilesAreAChangeAndAResultNotWrittenFailsTheRun) {
  dir.Write("two.txt", "0004F2000001,A,1,1,p\n0004F2000002,B,2,2,q\n");
  const std::vector<std::string> files{"0004F2000001.dat", "0004F2000002.dat"};
  const std::vector<std::string> args =
      Args("generate", "two.txt", "rc4", {"--update", "--detailed-exitcodes", "--json"});
  for (const std::string& file : files) dir.Write(file, "old\n");
  const TProcessResult r = Cli(args);
  EXPECT_EQ(r.status, 3) << r.err;
  json result;
  ASSERT_NO_THROW(result = json::parse(r.out)) << r.out;
  EXPECT_EQ(result["totals"],
            json::parse(R"({"written": 0, "updated": 2, "unchanged": 0, "rejected": 0,
                            "failed": 0, "exists": 0})"));
  EXPECT_EQ(result["changed"], true);
  EXPECT_EQ(result["status"], 3);
  std::vector<std::string> replaced;
  for (const std::string& file : files) replaced.push_back(ReadFile(dir.File(file)));

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const std::string& file : files) dir.Write(file, "old\n");
  std::vector<std::string> full{"-c", "exec \"$@\" >/dev/full", "sh", kCli};
  full.insert(full.end(), args.begin(), args.end());
  const TProcessResult unwritten = RunProcess("/bin/sh", full, "", env);
  EXPECT_EQ(unwritten.status, 2);
  EXPECT_EQ(unwritten.err,
            "tollvane-cli: standard output: cannot write the result: " + ErrorText(ENOSPC) + "\n");
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(ReadFile(dir.File(files[i])), replaced[i]) << files[i];
  }
}

// The document is written as the run goes: a million lines take no more
// memory than a thousand.
TEST_F(JsonResultTest, MemoryStaysFlatOverAMillionLines) {
  const auto peakAfter = [&](int lines) {
    {
      // Written as it goes: a child forked from a large test counts its pages.
      std::ofstream list(testing::Utf8Path(dir.File("big.txt")), std::ios::binary);
      for (int i = 1; i <= lines; ++i) {
        list << "not a telephone but a line of the list, number " << i << "\n";
      }
    }
    const testing::TChild child = testing::StartChild(
        kCli, Args("check", "big.txt", "none", {"--json", "--log", dir.File("big.log")}),
        dir.File("big.json"), dir.File("big.err"), testing::KeepLittleFreedMemory);
    const testing::TChildResult result = testing::WaitChild(child);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(fs::file_size(dir.File("big.json")) > static_cast<std::uintmax_t>(lines) * 60, true);
    if (lines <= 1000) {
      EXPECT_EQ(SchemaViolations(ReadFile(dir.File("big.json"))), "");
    }
    return result.peakKiB;
  };
  const long small = peakAfter(1000);
  const long large = peakAfter(1'000'000);
  EXPECT_LT(large - small, 32 * 1024) << small << " KiB, then " << large << " KiB";
}

}  // namespace
}  // namespace tollvane
