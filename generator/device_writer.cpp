/*
 * Turns one list entry into the bytes of its device file and words the log line for the result.
 * Staging builds the text in the caller's buffer, has it encoded in place and hands it to the
 * store; naming, a separate call, then publishes it or reports why not. The size bound follows the
 * same layout as the text builder without building, so a line added to one must be counted in the
 * other.
 */
#include "generator/device_writer.h"

#include <algorithm>

#include "crypto/exceptions.h"
#include "generator/device_file_name.h"
#include "generator/text_file.h"

namespace tollvane {

namespace {

// Only `value` has its line ends converted; `name` is copied as it stands, and is empty for a
// block line.
void AppendSetting(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  AppendAsCrLf(out, value);
  out.append("\r\n");
}

void AppendAccountLines(std::string& out, const TDeviceEntry& entry) {
  AppendSetting(out, "ph1Realm1DisplayName=", entry.Account1.DisplayName);
  AppendSetting(out, "ph1Realm1UserName=", entry.Account1.UserName);
  AppendSetting(out, "ph1Realm1RegisterName=", entry.Account1.RegisterName);
  AppendSetting(out, "ph1Realm1RegisterPass=", entry.Account1.RegisterPass);
  if (!entry.HasSecondAccount) return;
  out.append("ph2Realm1Active=1\r\n");
  AppendSetting(out, "ph2Realm1DisplayName=", entry.Account2.DisplayName);
  AppendSetting(out, "ph2Realm1UserName=", entry.Account2.UserName);
  AppendSetting(out, "ph2Realm1RegisterName=", entry.Account2.RegisterName);
  AppendSetting(out, "ph2Realm1RegisterPass=", entry.Account2.RegisterPass);
}

// The most bytes AppendSetting adds: each LF of `value` becomes CR LF.
std::size_t SettingBound(std::string_view name, std::string_view value) {
  // With an empty name, the value a LF b counts 2 * 3 + 2 = 8 bytes, though only 6 are appended.
  return name.size() + 2 * value.size() + 2;
}

std::size_t AccountBound(const TPhoneAccount& account) {
  return SettingBound("ph1Realm1DisplayName=", account.DisplayName) +
         SettingBound("ph1Realm1UserName=", account.UserName) +
         SettingBound("ph1Realm1RegisterName=", account.RegisterName) +
         SettingBound("ph1Realm1RegisterPass=", account.RegisterPass);
}

}  // namespace

std::size_t DeviceTextBound(const TDeviceEntry& entry, const TTemplateText& templateText,
                            const TMethodRow& method) {
  std::size_t added = 0;
  if (entry.Format == mfBlock) {
    for (const std::string& line : entry.ConfigLines) added += SettingBound("", line);
  } else {
    std::size_t lines = AccountBound(entry.Account1);
    if (entry.HasSecondAccount) {
      lines += std::string_view("ph2Realm1Active=1\r\n").size() + AccountBound(entry.Account2);
    }
    // Account lines go between pieces, so three pieces take two sets; this relies on there being
    // at least one piece.
    added = (templateText.PieceCount() - 1) * lines;
  }
  const std::size_t size = method.TextHeader.size() + templateText.Text().size() + added;
  // Building stops one byte past a cipher's limit; padding adds a block at most.
  const std::size_t limit = method.TextLimit;
  constexpr std::size_t kPadding = 16;
  // With a limit of 3000, a size of 5000 counts as 3001 + 16 = 3017 and a size of 1000 as 1016;
  // limit 0 means no limit.
  return (limit == 0 ? size : std::min(size, limit + 1)) + kPadding;
}

void BuildDeviceText(const TDeviceEntry& entry, const TTemplateText& templateText,
                     const TMethodRow& method, std::string& out) {
  // A cipher refuses any text longer than its limit: building stops one byte
  // past it, so a template of many account lines never costs more memory
  // than the largest text that can be written.
  const std::size_t limit = method.TextLimit;
  // A text of exactly `limit` bytes passes. The extra byte must stay: cut to `limit` itself, the
  // text would be accepted and a truncated configuration written.
  const auto pastLimit = [&] {
    if (limit == 0 || out.size() <= limit) return false;
    out.resize(limit + 1);
    return true;
  };
  out.clear();
  out.append(method.TextHeader);
  if (entry.Format == mfBlock) {
    out.append(templateText.Text());
    for (const std::string& line : entry.ConfigLines) {
      if (pastLimit()) return;
      AppendSetting(out, "", line);
    }
    // The loop checks before each line, so the last one appended is checked only here.
    pastLimit();
    return;
  }
  const std::size_t pieces = templateText.PieceCount();
  for (std::size_t i = 0; i < pieces; ++i) {
    if (pastLimit()) return;
    out.append(templateText.Piece(i));
    // Nothing follows the last piece, so a template of one piece gets no account lines.
    if (i + 1 < pieces) AppendAccountLines(out, entry);
  }
  pastLimit();
}

std::string WriteOutcomeDetail(const TWriteOutcome& outcome, std::string_view path,
                               const TMethodRow& method) {
  switch (outcome.Status) {
    case wsWritten:
    case wsUpdated:
    case wsUnchanged:
      break;
    case wsExists:
      return "New Configuration File exist, Maybe duplicate MAC address in the input file !!!";
    case wsFailed:
      return "Cannot create file " + std::string(path) + " !!!";
    case wsTooLong:
      return TooLongLogDetail(method, outcome.Limit);
  }
  // The empty string tells WriteOutcomeMessage that there is nothing to log.
  return "";
}

std::string WriteOutcomeMessage(const TWriteOutcome& outcome, int lineNumber, std::string_view path,
                                const TMethodRow& method) {
  const std::string detail = WriteOutcomeDetail(outcome, path, method);
  return detail.empty() ? "" : ParseErrorMessage(lineNumber, detail);
}

TWriteOutcome StageDeviceFile(const TDeviceEntry& entry, const TMethodRow& method,
                              std::string_view keyText, const TTemplateText& templateText,
                              const TDeviceFileName& name, TDeviceFileStore& store,
                              std::string& text, std::unique_ptr<TStagedFile>& staged) {
  BuildDeviceText(entry, templateText, method, text);
  // On refusal `staged` is left untouched, so the caller must look at the status before naming it.
  if (!TDeviceFile::Encode(method.Method, text, keyText)) return {wsTooLong, 0, method.TextLimit};
  staged = store.Stage(name, text);
  // This says only that the text was encoded: an error the disk store meets while staging stays in
  // the staged file and comes out of its Name.
  return {};
}

TWriteOutcome NameDeviceFile(TStagedFile& staged, const std::string& path,
                             const TMethodRow& method) {
  const TWriteOutcome outcome = staged.Name();
  // Where the row says so (DES), a file that cannot be created ends the run.
  if (outcome.Status == wsFailed && method.CreateFailureEndsRun) {
    throw EFCreateError(path, outcome.Error);
  }
  return outcome;
}

}  // namespace tollvane
