// The lists of the methods outside the code: the manual page, the README, the
// bash completion and the JSON schema name the methods of the table
// (EncryptionMethods), in its order; the help is made from the table itself.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "crypto/device_file.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

using testing::ReadFile;

// The names of the methods, or of those with a cipher, joined by `separator`.
std::string Names(bool ciphersOnly, const std::string& separator) {
  std::string names;
  for (const TMethodRow& row : EncryptionMethods()) {
    if (ciphersOnly && !row.HasCipher()) continue;
    names += (names.empty() ? "" : separator) + std::string(row.Name);
  }
  return names;
}

// Every capture of `pattern`'s first group in `text`.
std::set<std::string> Found(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

std::string Source(const std::string& path) { return ReadFile(TOLLVANE_SOURCE_DIR "/" + path); }

TEST(MethodListsTest, EveryListOfTheMethodsIsTheTables) {
  const std::set<std::string> bars{Names(false, "|"), Names(true, "|")};
  // "--method des|rc4|none" in the synopses and the options, and the value
  // of decrypt's and encrypt's --method on the line after it.
  const std::string manPage = std::regex_replace(
      std::regex_replace(Source("packaging/tollvane-cli.1"), std::regex(R"(\\-)"), "-"),
      std::regex(R"(--method\n\.B )"), "--method ");
  const std::string choice = R"(--method ([a-z0-9]+\|[a-z0-9|]+))";  // not the examples' one
  EXPECT_EQ(Found(manPage, choice), bars);
  EXPECT_EQ(Found(Source("README.md"), choice), bars);
  EXPECT_EQ(Found(Source("packaging/tollvane-cli.bash-completion"), R"(methods="([a-z0-9 ]+)\")"),
            (std::set<std::string>{Names(false, " "), Names(true, " ")}));
  EXPECT_EQ(Found(Source("packaging/tollvane-cli.schema.json"),
                  R"("method": \{"enum": \[([a-z0-9", ]+)\]\})"),
            std::set<std::string>{"\"" + Names(false, "\", \"") + "\""});
}

}  // namespace
}  // namespace tollvane
