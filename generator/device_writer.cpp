#include "generator/device_writer.h"

#include "generator/encryption_step.h"
#include "generator/text_file.h"

namespace tollvane {

namespace {

constexpr std::string_view kAccountKey = "ph1Realm1Active";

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

}  // namespace

int TTemplateText::Load(const std::string& path) {
  std::string text;
  if (const int error = ReadTextFile(path, text, kMaxTemplateBytes)) return error;
  Assign(text);
  return 0;
}

void TTemplateText::Assign(std::string_view text) {
  pieces_.clear();
  text_.clear();
  text_.reserve(text.size() + text.size() / 16);
  std::size_t lineStart = 0;
  std::size_t pieceStart = 0;  // in text_
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    AppendAsCrLf(text_, line);
    if (line.find(kAccountKey) != std::string_view::npos) {
      pieces_.push_back(text_.substr(pieceStart));
      pieceStart = text_.size();
    }
    lineStart = lineEnd;
  }
  pieces_.push_back(text_.substr(pieceStart));
}

void BuildDeviceText(const TDeviceEntry& Entry, const TTemplateText& Template,
                     TEncryptionMethod Method, std::string& out) {
  out.clear();
  if (Method == emRC4) out.append(kRC4TextHeader);
  if (Entry.Format == mfBlock) {
    out.append(Template.Text());
    for (const std::string& line : Entry.ConfigLines) AppendSetting(out, "", line);
    return;
  }
  const std::vector<std::string>& pieces = Template.Pieces();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    out.append(pieces[i]);
    if (i + 1 < pieces.size()) AppendAccountLines(out, Entry);
  }
}

std::string ParseErrorMessage(int lineNumber, std::string_view detail) {
  std::string message = "Line parse error on line:";
  message.append(std::to_string(lineNumber));
  message.append(" >>> ");
  message.append(detail);
  message.append("\r\n");
  return message;
}

std::string WriteOutcomeMessage(const TWriteOutcome& Outcome, int LineNumber, std::string_view Path,
                                TEncryptionMethod Method) {
  switch (Outcome.Status) {
    case wsWritten:
    case wsUpdated:
    case wsUnchanged:
      break;
    case wsExists:
      return ParseErrorMessage(
          LineNumber,
          "New Configuration File exist, Maybe duplicate MAC address in the input file !!!");
    case wsFailed:
      return ParseErrorMessage(LineNumber, "Cannot create file " + std::string(Path) + " !!!");
    case wsTooLong:
      return ParseErrorMessage(LineNumber, "Configuration too long for " +
                                               std::string(Method == emRC4 ? "RC4" : "DES") +
                                               " encryption (max " + std::to_string(Outcome.Limit) +
                                               " bytes), file not created !!!");
  }
  return "";
}

TWriteOutcome WriteDeviceConfiguration(const TDeviceEntry& Entry,
                                       const TGenerationSettings& Settings,
                                       const TTemplateText& Template, int LineNumber,
                                       TGenerationLog& Log, TDeviceFileStore& Store) {
  const std::string path = BuildOutputPath(Settings, Entry.MacAddress);
  TWriteOutcome outcome{wsExists};
  if (!Store.Exists(path)) {
    thread_local std::string text;  // reused: one device's text at a time
    BuildDeviceText(Entry, Template, Settings.Method, text);
    outcome = EncryptStagedText(Settings.Method, text, path, Settings.KeyText, Store);
  }
  const std::string message = WriteOutcomeMessage(outcome, LineNumber, path, Settings.Method);
  if (!message.empty()) Log.Append(message);
  return outcome;
}

}  // namespace tollvane
