// A whole generation run in a scratch folder, once per method.
//
// Input: byte 0 holds the key length (low nibble, at most 8) and, in bit 4,
// whether the file names get the prefix "p-"; the key bytes follow; the rest
// is the template, up to the first 0x1E byte, and the MAC list behind it.
//
// Checks, per method: the run ends with "# Done ! " unless a block-format
// MAC address aborted it; the folder holds nothing but the template and .dat
// files, as many as the run says it wrote, each named after a MAC address of
// the list. Every plain device file is the template's text (CR dropped, cut at
// Ctrl-Z, LF stored as CR LF) with the account lines of one entry behind each
// line holding "ph1Realm1Active", or with well-formed block lines behind it.
// The DES and RC4 runs write the same devices, each decrypting to the plain
// file, padded ("$TXT" line first for RC4), a whole number of 8-byte blocks;
// only where that text is too long for the cipher may the device be missing,
// or written from a later entry of the same MAC address.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/device_file.h"
#include "crypto/padding.h"
#include "fuzz/fuzz_check.h"
#include "generator/generation_log.h"
#include "generator/generation_run.h"
#include "generator/mac_list_parser.h"

namespace {

namespace fs = std::filesystem;
using namespace tollvane;

using TFiles = std::map<std::string, std::string>;  // device file name -> bytes

constexpr std::string_view kAccountKey = "ph1Realm1Active";

// A folder of this process, removed when the fuzzer exits normally.
const fs::path& BaseFolder() {
  static const fs::path* const base = [] {
    std::string pattern = (fs::temp_directory_path() / "tollvane-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    return new fs::path(pattern);  // never destroyed: the exit handler needs it
  }();
  static const bool cleanup = std::atexit([] {
                                std::error_code ignored;
                                fs::remove_all(*base, ignored);
                              }) == 0;
  (void)cleanup;
  return *base;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of a file as the system reads it: CR dropped, ended by Ctrl-Z.
std::string AsRead(std::string_view bytes) {
  std::string text;
  for (char c : bytes.substr(0, bytes.find('\x1a'))) {
    if (c != '\r') text.push_back(c);
  }
  return text;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Takes one line "<name><value>" CR LF at `pos`; false when it is not there.
bool TakeSetting(std::string_view text, std::size_t& pos, std::string_view name) {
  if (text.substr(pos, name.size()) != name) return false;
  const std::size_t end = text.find("\r\n", pos + name.size());
  if (end == std::string_view::npos) return false;
  const std::string_view value = text.substr(pos + name.size(), end - pos - name.size());
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  pos = end + 2;
  return true;
}

// The account lines at `pos`, with or without a second account.
std::optional<std::string_view> TakeAccountLines(std::string_view text, std::size_t pos,
                                                 bool second) {
  const std::size_t start = pos;
  for (std::string_view name : {"ph1Realm1DisplayName=", "ph1Realm1UserName=",
                                "ph1Realm1RegisterName=", "ph1Realm1RegisterPass="}) {
    if (!TakeSetting(text, pos, name)) return std::nullopt;
  }
  if (second) {
    if (text.substr(pos, 19) != "ph2Realm1Active=1\r\n") return std::nullopt;
    pos += 19;
    for (std::string_view name : {"ph2Realm1DisplayName=", "ph2Realm1UserName=",
                                  "ph2Realm1RegisterName=", "ph2Realm1RegisterPass="}) {
      if (!TakeSetting(text, pos, name)) return std::nullopt;
    }
  }
  return text.substr(start, pos - start);
}

// A comma-format device text: the template, one entry's account lines behind
// every line holding the key, the same lines each time.
bool IsCommaDeviceText(std::string_view text, std::string_view templateText, bool second) {
  std::size_t pos = 0;
  std::optional<std::string_view> accounts;
  for (std::size_t start = 0; start < templateText.size();) {
    std::size_t end = templateText.find('\n', start);
    end = end == std::string_view::npos ? templateText.size() : end + 1;
    const std::string_view line = templateText.substr(start, end - start);
    start = end;
    const std::string stored = WithCrLf(line);
    if (text.substr(pos, stored.size()) != stored) return false;
    pos += stored.size();
    if (line.find(kAccountKey) == std::string_view::npos) continue;
    const std::optional<std::string_view> taken = TakeAccountLines(text, pos, second);
    if (!taken || (accounts && *accounts != *taken)) return false;
    accounts = taken;
    pos += taken->size();
  }
  return pos == text.size();
}

// A block-format device text: the template, then at most 50 lines, none
// empty or with blanks at either end.
bool IsBlockDeviceText(std::string_view text, std::string_view templateText) {
  const std::string stored = WithCrLf(templateText);
  if (!text.starts_with(stored)) return false;
  text.remove_prefix(stored.size());
  std::size_t lines = 0;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos || end == 0) return false;
    const std::string_view line = text.substr(0, end);
    if (IsBlank(line.front()) || IsBlank(line.back())) return false;
    if (line.find_first_of("\r\n") != std::string_view::npos) return false;
    ++lines;
    text.remove_prefix(end + 2);
  }
  return lines <= MaxConfigLines;
}

// True when `padded` is some text, for which `valid` holds, and its padding
// (cut to its first `cut` bytes).
template <typename TValid>
bool IsPadded(std::string_view padded, const TValid& valid, std::size_t cut = std::string::npos) {
  for (std::size_t n = padded.size() - std::min<std::size_t>(padded.size(), 9); n <= padded.size();
       ++n) {
    if (PadPlainText(padded.substr(0, n)).substr(0, cut) == padded && valid(padded.substr(0, n))) {
      return true;
    }
  }
  return false;
}

struct TRunResult {
  TGenerationSummary summary;
  std::string log;
  TFiles files;
};

TRunResult Run(TEncryptionMethod method, std::string_view templateBytes,
               const std::string& listPath, const std::string& prefix, const std::string& key) {
  const fs::path folder = BaseFolder() / ("out-" + std::to_string(method));
  fs::remove_all(folder);
  fs::create_directory(folder);
  WriteFile(folder / "std.cfg", templateBytes);
  TStringGenerationLog log;
  TRunResult result;
  result.summary =
      GenerateConfigurations({(folder / "std.cfg").string(), listPath, prefix, key, method}, log);
  result.log = log.Text();
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "std.cfg") continue;
    FUZZ_CHECK(entry.is_regular_file() && name.ends_with(".dat"));
    result.files[name] = ReadFile(entry.path());
  }
  fs::remove_all(folder);
  return result;
}

void CheckRun(const TRunResult& run, bool block) {
  const std::string& log = run.log;
  if (run.summary.Completed) {
    FUZZ_CHECK(log.ends_with("# Done ! ") || log.ends_with("# Done ! \r\n"));
  } else {
    FUZZ_CHECK(block);
    FUZZ_CHECK(log.ends_with(" >>> MAC address contain non digital character !!!\r\n"));
  }
  FUZZ_CHECK(run.files.size() == static_cast<std::size_t>(run.summary.FilesWritten));
}

// The padded text of a device file, or nothing when it does not decode.
std::optional<std::string> Decode(TEncryptionMethod method, std::string bytes,
                                  const std::string& key) {
  if (TDeviceFile::Decode(method, bytes, key) != dfOk) return std::nullopt;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input = fuzz::AsText(data, size);
  const std::size_t keyLength = std::min<std::size_t>(data[0] & 0x0F, 8);
  const std::string prefix = (data[0] & 0x10) != 0 ? "p-" : "";
  input.remove_prefix(1);
  const std::string key(input.substr(0, keyLength));
  input.remove_prefix(std::min(keyLength, input.size()));
  const std::size_t split = input.find('\x1e');
  const std::string_view templateBytes = input.substr(0, split);
  const std::string_view listBytes =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const std::string listPath = (BaseFolder() / "list.txt").string();
  WriteFile(listPath, listBytes);
  const std::string list = AsRead(listBytes);
  const std::string_view first = std::string_view(list).substr(0, list.find('\n'));
  const bool block = [&] {
    std::size_t i = 0;
    while (i < first.size() && IsBlank(first[i])) ++i;
    const std::string_view marker = first.substr(i);
    return !marker.empty() && (marker[0] == '$' || marker[0] == '#') &&
           marker.substr(1, 3) == "New";
  }();
  const std::string templateText = AsRead(templateBytes);

  const TRunResult plain = Run(emNone, templateBytes, listPath, prefix, key);
  const TRunResult des = Run(emDES, templateBytes, listPath, prefix, key);
  const TRunResult rc4 = Run(emRC4, templateBytes, listPath, prefix, key);
  for (const TRunResult* run : {&plain, &des, &rc4}) {
    CheckRun(*run, block);
    FUZZ_CHECK(run->summary.Completed == plain.summary.Completed);
  }

  const auto isDeviceText = [&](std::string_view text) {
    return block ? IsBlockDeviceText(text, templateText)
                 : IsCommaDeviceText(text, templateText, false) ||
                       IsCommaDeviceText(text, templateText, true);
  };
  for (const auto& [name, text] : plain.files) {
    FUZZ_CHECK(name.starts_with(prefix));
    const std::string mac = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    FUZZ_CHECK(IsHexMac(mac));
    if (block) {
      FUZZ_CHECK(mac.size() <= 12);
      FUZZ_CHECK(mac.empty() || list.find("MACID=" + mac) != std::string::npos);
    } else {
      FUZZ_CHECK(mac.size() == 12);
      FUZZ_CHECK(list.starts_with(mac + ",") || list.find("\n" + mac + ",") != std::string::npos);
    }
    FUZZ_CHECK(isDeviceText(text));

    // The first entry of a MAC address wrote the plain file; a cipher run
    // writes the same text unless it is too long for the cipher, when a later
    // entry of the same address may have written its file.
    const std::string desPlain = PadPlainText(text);
    const auto desFile = des.files.find(name);
    const bool desFits = text.size() <= kMaxDESStagedBytes;
    if (desFile == des.files.end()) {
      FUZZ_CHECK(!desFits);
    } else {
      const std::optional<std::string> decoded = Decode(emDES, desFile->second, key);
      FUZZ_CHECK(decoded.has_value());
      const std::string& decrypted = *decoded;
      FUZZ_CHECK(desFile->second.size() == decrypted.size() + 8);
      FUZZ_CHECK(decrypted.size() % 8 == 0);
      FUZZ_CHECK(desFits ? decrypted == desPlain : IsPadded(decrypted, isDeviceText));
    }
    const std::string rc4Staged = std::string(kRC4TextHeader) + text;
    const std::string rc4Plain = PadPlainText(rc4Staged).substr(0, kRC4FileMaxInput);
    const auto rc4File = rc4.files.find(name);
    const bool rc4Fits = rc4Staged.size() <= kRC4FileMaxInput;
    if (rc4File == rc4.files.end()) {
      FUZZ_CHECK(!rc4Fits);
    } else {
      const std::optional<std::string> decoded = Decode(emRC4, rc4File->second, key);
      FUZZ_CHECK(decoded.has_value());
      const std::string& decrypted = *decoded;
      FUZZ_CHECK(decrypted.size() % 8 == 0 && decrypted.size() <= kRC4FileMaxInput);
      FUZZ_CHECK(rc4Fits ? decrypted == rc4Plain
                         : IsPadded(
                               decrypted,
                               [&](std::string_view t) {
                                 return t.starts_with(kRC4TextHeader) &&
                                        isDeviceText(t.substr(kRC4TextHeader.size()));
                               },
                               kRC4FileMaxInput));
    }
  }
  for (const TRunResult* run : {&des, &rc4}) {
    for (const auto& [name, bytes] : run->files) FUZZ_CHECK(plain.files.contains(name));
  }
  return 0;
}
