// import: a spreadsheet's CSV export becomes the MAC list an administrator
// would write by hand, all or nothing, into a new private file or standard
// output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// The telephones of examples/phones.csv as a spreadsheet in a comma-decimal
// locale exports them: a byte-order mark, ";", CR LF, quotes where a value
// needs them, and an empty row at the end.
const std::string kExcelCsv =
    "\xEF\xBB\xBF"
    "MAC address;Display name;User name;Register name;Password;Display name 2;User name 2;"
    "Register name 2;Password 2;Room\r\n"
    "00:04:F2:A1:B2:C3;Reception;2001;2001;rec-Pw7q;;;;;G.01\r\n"
    "00-04-F2-A1-B2-C4;\"Sales Desk 1\";2101;2101;sd1-K8xe;;;;;\"1.12; east\"\r\n"
    "0004.f2a1.b2c5;Sales Desk 2;2102;2102;sd2-Vb3n;Sales Queue;2199;2199;sq-Lp0z;1.14\r\n"
    "0004F2A1B2C6;Support;2201;2201;;;;;;\r\n"
    "0004F2A1B2ZZ;Lab;2301;2301;lab-Qw2e;;;;;B.03\r\n"
    "0004F2A1B2C7;Warehouse;2401;2401;wh-Xc5r;;;;;\r\n"
    ";;;;;;;;;\r\n";

// What import says of the example's two wrong rows (a password missing, a MAC
// address with letters beyond F), which the example list has as wrong lines.
std::string ExampleRefusals(const std::string& csv) {
  const std::string at = "tollvane-cli: " + csv + ": ";
  return at + "column J (Room) not used\n" + at +
         "row 5, column E (Password): is empty; the last password of a line must not be\n" + at +
         "row 6, column A (MAC address): is not a MAC address such as 0004F2A1B2C3, "
         "00:04:F2:A1:B2:C3, 00-04-F2-A1-B2-C3 or 0004.F2A1.B2C3\n";
}

// The example list without its two wrong lines.
std::string ExampleListWithoutWrongLines() {
  std::string list = ReadFile(kExamples + "/MACLIST.TXT");
  for (const std::string wrong : {"0004F2A1B2C6,", "0004F2A1B2ZZ,"}) {
    const std::size_t at = list.find(wrong);
    list.erase(at, list.find('\n', at) + 1 - at);
  }
  return list;
}

class CliImportTest : public TCliTest {
 protected:
  CliImportTest() { CopyExamples(); }
  // Runs tollvane-cli in the scratch folder, so that messages name files as given.
  TProcessResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
    return Cli(args, input, Utf8Text(dir.Path()));
  }
};

// The example spreadsheet, as exported either way, gives the hand-written
// example list, and generate makes the very same device files from both, with
// every method.
TEST_F(CliImportTest, RoundTripGivesTheFilesOfTheHandWrittenList) {
  dir.Write("excel.csv", kExcelCsv);
  for (const std::string csv : {"phones.csv", "excel.csv"}) {
    const TProcessResult r =
        Run({"import", "--csv", csv, "-o", "imported.txt", "--skip-bad-rows", "--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              ExampleRefusals(csv) + "tollvane-cli: " + csv + ": 2 rows refused, left out\n");
    EXPECT_EQ(ReadFile(dir.File("imported.txt")), ExampleListWithoutWrongLines()) << csv;
  }

  dir.Write("test.key", kTestKey + "\n");
  for (const std::string method : {"none", "des", "rc4"}) {
    for (const std::string list : {"MACLIST.TXT", "imported.txt"}) {
      fs::create_directories(dir.File(method + "-" + list));
      Run({"generate", "--template", "Standardcfg.dat", "--maclist", list, "--method", method,
           "--key-file", "test.key", "--output-dir", method + "-" + list});
    }
    const auto files = FolderContents(dir.File(method + "-MACLIST.TXT"));
    EXPECT_EQ(files.size(), 4u) << method;
    EXPECT_EQ(FolderContents(dir.File(method + "-imported.txt")), files) << method;
  }
}

TEST_F(CliImportTest, RefusedRowsWriteNothing) {
  const std::string refused =
      ExampleRefusals("phones.csv") +
      "tollvane-cli: phones.csv: 2 rows refused; nothing written (--skip-bad-rows writes the "
      "others)\n";
  for (const std::vector<std::string>& output : {std::vector<std::string>{}, {"-o", "list.txt"}}) {
    std::vector<std::string> args{"import", "--csv", "phones.csv"};
    args.insert(args.end(), output.begin(), output.end());
    const TProcessResult r = Run(args);
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, refused);
    EXPECT_FALSE(fs::exists(dir.File("list.txt")));
  }
  // A header that names no MAC address column: nothing to take at all.
  dir.Write("rooms.csv", "Room,Password\nG.01,p\n");
  const TProcessResult r = Run({"import", "--csv", "rooms.csv", "--skip-bad-rows"});
  EXPECT_EQ(r.status, 65);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tollvane-cli: rooms.csv: column A (Room) not used\n"
            "tollvane-cli: rooms.csv: row 1: no column for the MAC address (MAC, MAC "
            "address)\n");
}

// A row with more than one fault is refused for the first of them; a quote
// never closed, which takes the rest of the CSV, refuses all of it where it opened.
TEST_F(CliImportTest, ARowIsRefusedForItsFirstFault) {
  const struct {
    std::string row;
    std::string refusal;
  } cases[] = {
      {"\"0004F2000001\"x,\"p\"y", "column A (mac): has text after its closing quote"},
      {"0004F2000001,\"p\"y,\"2\"z", "column B (password): has text after its closing quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    dir.Write("two.csv", "mac,password,user name\n0004F2000002,q,1\n" + c.row + "\n");
    const TProcessResult r = Run({"import", "--csv", "two.csv", "--skip-bad-rows"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "# MAC address, display name, user name, register name, password[, second "
              "account]\n0004F2000002,,1,,q\n");
    EXPECT_EQ(r.err, "tollvane-cli: two.csv: row 3, " + c.refusal +
                         "\ntollvane-cli: two.csv: 1 row refused, left out\n");
  }
  for (const std::string row : {"\"0004F2000001\"x,\"p", "\"0004F2000001\",\"p"}) {
    SCOPED_TRACE(row);
    dir.Write("two.csv", "mac,password,user name\n0004F2000002,q,1\n" + row + "\n");
    const TProcessResult r = Run({"import", "--csv", "two.csv", "--skip-bad-rows"});
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tollvane-cli: two.csv: row 3, column B (password): opens a quote that is never "
              "closed, which takes rows 3 to the end into one value: nothing can be taken\n");
  }
}

// A display name with a stray quote in row 3 of a thousand rows: the quote
// takes every row after it, so the CSV as a whole is refused, never left out
// as one row by --skip-bad-rows.
TEST_F(CliImportTest, AQuoteNeverClosedRefusesTheWholeCsv) {
  std::string csv = "MAC,Display name,Password\n0004F2000001,Desk,p\n0004F2000002,\"Smith, J.,p\n";
  for (int row = 4; row <= 1000; ++row) {
    char mac[13];
    std::snprintf(mac, sizeof mac, "0004F2%06d", row);
    csv += std::string(mac) + ",Desk " + std::to_string(row) + ",p\n";
  }
  dir.Write("stray.csv", csv);
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{}, std::vector<std::string>{"--skip-bad-rows"}}) {
    std::vector<std::string> args{"import", "--csv", "stray.csv", "-o", "list.txt"};
    args.insert(args.end(), more.begin(), more.end());
    const TProcessResult r = Run(args);
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tollvane-cli: stray.csv: row 3, column B (Display name): opens a quote that is "
              "never closed, which takes rows 3 to the end into one value: nothing can be "
              "taken\n");
    EXPECT_FALSE(fs::exists(dir.File("list.txt")));
  }
}

// Standard input and output; a new file is private, an existing one replaced
// only with --force; what cannot be read or written is status 74.
TEST_F(CliImportTest, InputsAndOutputs) {
  const std::string csv = "mac,password\n0004F2A1B2C3,p\n";
  const std::string list =
      "# MAC address, display name, user name, register name, password[, second account]\n"
      "0004F2A1B2C3,,,,p\n";
  for (const std::string output : {"", "-"}) {
    std::vector<std::string> args{"import", "--csv", "-"};
    if (!output.empty()) args.insert(args.end(), {"-o", output});
    const TProcessResult r = Run(args, csv);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, list);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(fs::exists(dir.File("-")));

  dir.Write("one.csv", csv);
  EXPECT_EQ(Run({"import", "--csv", "one.csv", "-o", "list.txt"}).status, 0);
  EXPECT_EQ(ReadFile(dir.File("list.txt")), list);
#ifndef _WIN32
  EXPECT_EQ(fs::status(dir.File("list.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  dir.Write("list.txt", "old\n");
  const TProcessResult exists = Run({"import", "--csv", "one.csv", "-o", "list.txt"});
  EXPECT_EQ(exists.status, 74);
  EXPECT_EQ(exists.err, "tollvane-cli: list.txt: exists already; use --force to replace it\n");
  EXPECT_EQ(ReadFile(dir.File("list.txt")), "old\n");
  EXPECT_EQ(Run({"import", "--csv", "one.csv", "-o", "list.txt", "--force", "--no-sync"}).status,
            0);
  EXPECT_EQ(ReadFile(dir.File("list.txt")), list);

  const TProcessResult missing = Run({"import", "--csv", "gone.csv", "-o", "new.txt"});
  EXPECT_EQ(missing.status, 74);
  EXPECT_TRUE(missing.err.starts_with("tollvane-cli: gone.csv: ")) << missing.err;
  EXPECT_FALSE(fs::exists(dir.File("new.txt")));
  const TProcessResult noFolder = Run({"import", "--csv", "one.csv", "-o", "gone/list.txt"});
  EXPECT_EQ(noFolder.status, 74);
  EXPECT_TRUE(noFolder.err.starts_with("tollvane-cli: gone/list.txt: ")) << noFolder.err;
}

}  // namespace
}  // namespace tollvane
