#include "generator/generation_run.h"

#include "generator/device_file_store.h"
#include "generator/device_writer.h"
#include "generator/mac_list_parser.h"
#include "generator/text_file.h"

namespace tollvane {

namespace {

constexpr std::string_view kTemplateMissing =
    "Standard configuration file does not exist, please check it !!!\r\n";
constexpr std::string_view kMacListMissing =
    "MAC list file does not exist, please check it !!!\r\n";
constexpr std::string_view kLineTooLong = "Line too long !!!";

// Reads the list and acts on each line; false when the run was aborted.
bool ProcessMacList(TTextLineReader& reader, const TGenerationSettings& settings,
                    const TTemplateText& templateText, TMacListParser& parser, TGenerationLog& log,
                    TDeviceFileStore& store, TGenerationSummary& summary) {
  std::string line;
  int lineNumber = 0;
  for (;;) {
    const TTextLineReader::TResult read = reader.Next(line);
    if (read == TTextLineReader::lrEnd) return true;
    if (read == TTextLineReader::lrError) {
      log.Append(kMacListMissing);
      ++summary.InputsMissing;
      return true;
    }
    ++lineNumber;
    if (read == TTextLineReader::lrTooLong) {
      log.Append(ParseErrorMessage(lineNumber, kLineTooLong));
      ++summary.LinesRejected;
      continue;
    }
    const TLineAction action = parser.ParseLine(line, lineNumber);
    switch (action.Kind) {
      case laSkip:
        break;
      case laReject:
        log.Append(ParseErrorMessage(lineNumber, action.Detail));
        ++summary.LinesRejected;
        break;
      case laAbort:
        log.Append(ParseErrorMessage(lineNumber, action.Detail));
        ++summary.LinesRejected;
        return false;
      case laWrite:
        switch (WriteDeviceConfiguration(action.Entry, settings, templateText, lineNumber, log,
                                         store)) {
          case woWritten:
            ++summary.FilesWritten;
            break;
          case woExists:
            ++summary.FilesExisting;
            break;
          case woFailed:
            ++summary.LinesRejected;
            break;
        }
        break;
    }
  }
}

}  // namespace

TGenerationSummary GenerateConfigurations(const TGenerationSettings& Settings,
                                          TGenerationLog& Log) {
  TDiskDeviceFileStore store;
  return GenerateConfigurations(Settings, Log, store);
}

TGenerationSummary GenerateConfigurations(const TGenerationSettings& Settings, TGenerationLog& Log,
                                          TDeviceFileStore& Store) {
  TGenerationSummary summary;
  TMacListParser parser;
  TTemplateText templateText;
  if (!templateText.Load(Settings.TemplatePath)) {
    Log.Append(kTemplateMissing);
    ++summary.InputsMissing;
  } else {
    TTextLineReader reader;
    if (!reader.Open(Settings.MacListPath)) {
      Log.Append(kMacListMissing);
      ++summary.InputsMissing;
    } else if (!ProcessMacList(reader, Settings, templateText, parser, Log, Store, summary)) {
      return summary;  // aborted: no total line, no "# Done ! "
    }
  }
  if (parser.Format() == mfBlock) {
    Log.Append("Total " + std::to_string(summary.FilesWritten) + " files created");
  }
  Log.AddLine("# Done ! ");
  summary.Completed = true;
  return summary;
}

}  // namespace tollvane
