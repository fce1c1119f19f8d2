// The generation run: reads the template and the MAC list, hands every line of
// the list to the parser, writes one device file per complete entry, and
// reports every rejected line in the log.
//
// Log texts of a run, each exact:
//   template unreadable:  "Standard configuration file does not exist, please check it !!!" CR LF
//   MAC list unreadable:  "MAC list file does not exist, please check it !!!" CR LF
//   a rejected line:      "Line parse error on line:" N " >>> " detail CR LF
//   block-format end:     "Total " files-written " files created"   (no line break)
//   every run not cut short: AddLine("# Done ! ")
// An aborted run (bad block MAC address) ends after its message, without the
// last two. An exception of the DES step passes through to the caller.
#pragma once

#include <string>

#include "generator/generation_log.h"

namespace tollvane {

class TDeviceFileStore;

enum TEncryptionMethod { emDES, emRC4, emNone };

struct TGenerationSettings {
  std::string TemplatePath;
  std::string MacListPath;
  std::string FilePrefix;
  std::string KeyText;  // passed on to the cipher unchanged
  TEncryptionMethod Method = emDES;
};

// What a run did, for the command line's summaries and exit status.
struct TGenerationSummary {
  bool Completed = false;  // ended with "# Done ! " (not aborted)
  int FilesWritten = 0;
  int LinesRejected = 0;  // parse errors and files that could not be written
  int FilesExisting = 0;  // entries refused because their file exists
  int InputsMissing = 0;  // the template or the MAC list could not be read
  int Messages() const { return LinesRejected + FilesExisting + InputsMissing; }
};

// Runs one generation into the folder of `TemplatePath`, on disk.
TGenerationSummary GenerateConfigurations(const TGenerationSettings& Settings, TGenerationLog& Log);

// The same run with its device files going to `Store` (a dry run, a test fake).
TGenerationSummary GenerateConfigurations(const TGenerationSettings& Settings, TGenerationLog& Log,
                                          TDeviceFileStore& Store);

}  // namespace tollvane
