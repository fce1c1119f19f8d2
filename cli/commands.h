// The subcommands of tollvane-cli, each returning its exit status.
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
  bool Diff = false;         // --update: the diff of every file changed on standard output (diff_store.h)
  bool ShowSecrets = false;  // the diff shows passwords as they are
  TProgressChoice Progress = pcAuto;  // the progress line on standard error (progress_line.h)
};

// Runs the generation and writes its log to standard output.
int RunGenerate(const TGenerateOptions& options);

// The same run without writing anything: the very log, then a summary with
// the MAC addresses that occur more than once (and, updating, the files to be
// replaced and the files outside the list, when asked for).
int RunCheck(const TGenerateOptions& options);

struct TDecryptOptions {
  TEncryptionMethod Method = kDefaultMethod;
  std::string KeyFile;
  std::string Input;
  std::string Output;  // empty: standard output
  bool Force = false;  // write over an existing OUTPUT
  bool NoSync = false;  // OUTPUT is not synced to disk before the command ends
  TAccessOptions Access;  // --mode, --group of a new or replaced OUTPUT
};

// Turns one encrypted device file back into its plain bytes.
int RunDecrypt(const TDecryptOptions& options);

// Turns one plain device file (as generate --method none writes it) into the
// device file of a cipher: the very bytes generate writes for that entry.
int RunEncrypt(const TDecryptOptions& options);

struct TImportOptions {
  std::string Csv;           // "-": standard input
  std::string Output;        // empty: standard output
  bool Force = false;        // write over an existing Output
  bool SkipBadRows = false;  // write the list without the rows refused
  bool NoSync = false;       // Output is not synced to disk before the command ends
  TAccessOptions Access;     // --mode, --group of a new or replaced Output
  TProgressChoice Progress = pcAuto;  // the progress line on standard error (progress_line.h)
};

// Turns a spreadsheet's CSV export into a comma-format MAC list: all of it, or
// nothing when a row is refused (unless SkipBadRows).
int RunImport(const TImportOptions& options);

}  // namespace tollvane::cli
