// The runs of generate and check (cli/generate_command.cpp), from the options
// their command lines give (cli/generate_options.cpp); each returns its exit
// status.
#pragma once

#include <string>

#include "cli/file_access_options.h"
#include "cli/progress_line.h"
#include "generator/generation_run.h"

namespace tollvane::cli {

struct TGenerateOptions {
  TGenerationSettings Settings;  // KeyText filled from KeyFile
  std::string KeyFile;
  bool Quiet = false;        // only problems, on standard error
  bool Summary = false;      // a closing count on standard error
  bool Update = false;       // replace device files whose bytes differ, leave equal ones
  bool ListChanges = false;  // check --update: the device files to be replaced, after the summary
  bool Orphans = false;      // check --update: the device files that the list does not name
  bool Json = false;         // standard output carries the JSON result (json_report.h), not the log
  bool JsonLines = false;    // the same as one line per entry and a closing line
  std::string LogFile;       // the log goes here (cli/log_target.h) instead of standard output
  bool DetailedExitCodes = false;  // kExitChanged when files changed and nothing else was said
  bool NoSync = false;             // leave the device files to the system's own write-back
  std::string Jobs;                // -j: the worker threads, as given (Settings.Workers)
  TAccessOptions Access;           // --mode, --group: the device files' bits and group
  bool Diff = false;  // --update: the diff of every file changed on standard output (diff_store.h)
  bool ShowSecrets = false;           // the diff shows passwords as they are
  TProgressChoice Progress = pcAuto;  // the progress line on standard error (progress_line.h)
};

// Runs the generation and writes its log to standard output.
int RunGenerate(const TGenerateOptions& options);

// The same run without writing anything: the very log, then a summary with
// the MAC addresses that occur more than once (and, updating, the files to be
// replaced and the files outside the list, when asked for).
int RunCheck(const TGenerateOptions& options);

}  // namespace tollvane::cli
