/*
 * Prints a unified diff for each device file that the wrapped store reports as created or
 * replaced. Publish takes the old bytes first, lets the wrapped store act, then hands old and new
 * bytes to Show, which decodes both with the same method and key before comparing them. The
 * outcome of the wrapped store goes back to the caller unchanged.
 */
#include "cli/diff_store.h"

#include <cstdlib>

#include "cli/terminal_text.h"
#include "crypto/device_file.h"
#include "generator/template_text.h"
#include "generator/text_diff.h"
#include "platform/existing_file.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

constexpr TDiffStyle kColours{"\x1b[1m", "\x1b[36m", "\x1b[31m", "\x1b[32m", "\x1b[0m"};

// The bytes of the regular file at `path`, if it is one that can be read.
bool ReadOldFile(const std::string& path, std::size_t limit, std::string& bytes) {
  if (PathKindOf(path) != pkRegularFile) return false;
  int error = 0;
  const TFileHandle file = OpenRegularFileForReading(path, error);
  // A file longer than `limit` counts as unreadable too, so a truncated text is never compared.
  return error == 0 && ReadToEnd(file.Get(), bytes, limit) == 0;
}

// The text without the padding the cipher added (crypto/padding.h): a last
// line of at most 7 spaces, after a line end, in a text of whole blocks.
void StripPadding(std::string& text) {
  if (text.size() % 8 != 0 || !text.ends_with("\r\n")) return;
  // The search starts before the final CR LF. "ab\r\n", two spaces and "\r\n" make 8 bytes: the
  // last non-space up to index 5 is the '\n' at 3, so 5 - 3 = 2 spaces are padding and 4 bytes
  // stay.
  const std::size_t start = text.find_last_not_of(' ', text.size() - 3);
  if (start == std::string::npos || text[start] != '\n' || text.size() - 3 - start > 7) return;
  text.resize(start + 1);
}

// An empty NO_COLOR counts as not set.
bool ColourWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour == nullptr || *noColour == '\0';
}

}  // namespace

// `colour_` is computed from `terminal_`, so `terminal_` must stay declared before it in the
// class.
TDiffingStore::TDiffingStore(std::unique_ptr<TDeviceFileStore> store,
                             const TGenerationSettings& settings, bool showSecrets, std::FILE* out)
    : store_(std::move(store)),
      method_(settings.Method),
      keyText_(settings.KeyText),
      showSecrets_(showSecrets),
      out_(out),
      terminal_(IsTerminal(out)),
      colour_(terminal_ && ColourWanted()) {}

// Decodes `bytes` in place, so callers pass a copy. Without a cipher the bytes already are the
// text and keep any trailing spaces.
bool TDiffingStore::PlainText(std::string& bytes, std::string& reason) const {
  if (!MethodRow(method_).HasCipher()) return true;
  const TDeviceFileError error = TDeviceFile::Decode(method_, bytes, keyText_);
  if (error == dfOk) {
    StripPadding(bytes);
    return true;
  }
  reason = TDeviceFile::Describe(error, method_);
  return false;
}

TWriteOutcome TDiffingStore::Publish(const TDeviceFileName& name, std::string_view bytes) {
  const std::string& path = name.Path;
  std::string old;
  const std::size_t limit = TDeviceFile::MaxFileSize(method_) > 0
                                ? TDeviceFile::MaxFileSize(method_)
                                : kMaxTemplateBytes * 2;
  // Must come before the wrapped store's Publish, which may replace the file at this path.
  const bool hadOld = ReadOldFile(path, limit, old);
  const TWriteOutcome outcome = store_->Publish(name, bytes);
  if (outcome.Status == wsUpdated && !hadOld) {
    WriteText(out_, path + ": the old file cannot be read for the diff\n");
  } else if (outcome.Status == wsWritten || outcome.Status == wsUpdated) {
    Show(path, outcome.Status == wsUpdated ? &old : nullptr, bytes);
  }
  return outcome;
}

void TDiffingStore::Show(const std::string& path, const std::string* old, std::string_view bytes) {
  std::string after(bytes);
  std::string reason;
  if (!PlainText(after, reason)) return;  // never: the run encoded it
  std::string before;
  if (old != nullptr) {
    before = *old;
    if (!PlainText(before, reason)) {
      WriteText(out_, path + ": the old file cannot be decrypted with the key of this run (" +
                          reason + ")\n");
      return;
    }
  }
  if (terminal_) {
    // Escaping comes after decoding, since it changes the bytes the cipher would need.
    before = EscapeControlBytes(before);
    after = EscapeControlBytes(after);
  }
  const std::string shownPath = terminal_ ? EscapeControlBytes(path) : path;
  const std::string diff = UnifiedDiff(before, after, old != nullptr ? shownPath : "/dev/null",
                                       shownPath, !showSecrets_, colour_ ? kColours : TDiffStyle{});
  BeforeText(out_);
  // Written by length, so a NUL byte in a text does not end the diff early.
  std::fwrite(diff.data(), 1, diff.size(), out_);
  AfterText(out_, diff);
}

}  // namespace tollvane::cli
