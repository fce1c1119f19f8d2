#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "cli/diff_store.h"
#include "cli/exit_status.h"
#include "cli/generate_command.h"
#include "cli/json_report.h"
#include "cli/key_source.h"
#include "cli/log_target.h"
#include "cli/messages.h"
#include "cli/run_report.h"
#include "cli/stream_log.h"
#include "cli/terminal_text.h"
#include "generator/device_file_name.h"
#include "generator/device_file_store.h"
#include "generator/updating_store.h"
#include "platform/existing_file.h"
#include "platform/file_access.h"
#include "platform/stop_signals.h"

#ifndef _WIN32
#include "platform/temporary_file.h"
#endif

namespace tollvane::cli {

namespace {

int ExitStatusOf(const TGenerationSummary& summary) {
  if (!summary.Completed || summary.InputsMissing > 0) return kExitFailed;
  if (summary.FilesFailed > 0) return kExitWriteFailed;
  return summary.Messages() == 0 ? kExitClean : kExitMessages;
}

// "1 file", "2 files".
std::string Count(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Why the output folder cannot take device files, or empty when it can (or
// the template's folder is meant, whose absence the run reports itself).
std::string OutputFolderProblem(const TGenerationSettings& settings) {
  if (settings.OutputFolder.empty()) return {};
  switch (const int error = CheckFolder(settings.OutputFolder)) {
    case 0:
      return {};
    case ENOENT:
      return "no such folder";
    case ENOTDIR:
      return "not a folder";
    default:
      return ErrorText(error);
  }
}

std::unique_ptr<TDeviceFileStore> StoreFor(const TGenerateOptions& options,
                                           const TGenerationSettings& settings, bool dryRun) {
  if (options.Update) {
    auto store =
        std::make_unique<TUpdatingDeviceFileStore>(dryRun, !options.NoSync, settings.GivenAccess);
    if (!options.Diff) return store;
    return std::make_unique<TDiffingStore>(std::move(store), settings, options.ShowSecrets);
  }
  if (dryRun) return std::make_unique<TDryRunDeviceFileStore>();
  return std::make_unique<TDiskDeviceFileStore>(!options.NoSync);
}

// The bits plain device files get without --mode (generation_run.h), for
// --group to refuse every user's read; -1 for encrypted ones.
int PlainFileBits(const TGenerationSettings& settings) {
#ifdef _WIN32
  (void)settings;
  return -1;  // no groups to give: --group is refused
#else
  if (MethodRow(settings.Method).HasCipher()) return -1;
  unsigned bits = 0600;
  long group = kAnyGroup;
  if (!settings.MacListFromStandardInput && PathAccess(settings.MacListPath, bits, group) != 0) {
    return -1;  // the run says why it cannot read it
  }
  return static_cast<int>(PermissionsLessUmask(bits & 0666));
#endif
}

TGenerationSettings SettingsOf(const TGenerateOptions& options) {
  TGenerationSettings settings = options.Settings;
  settings.GivenAccess = CheckedAccess(options.Access, PlainFileBits(settings));
  settings.KeyText = ReadKeyText(options.KeyFile);
  WarnIfWeakKey(settings.KeyText, settings.Method);
  return settings;
}

// Ends the log: flushed, and a --log file named. False, with the reason on
// standard error, when it could not be written all the way (its reader gone,
// a full disk) or not named.
bool FinishLog(TStreamGenerationLog& log, TLogTarget& target) {
  const std::string reason = target.Finish(log.Finish());
  if (reason.empty()) return true;
  PrintFailure(target.Name(), "cannot write the log: " + reason);
  return false;
}

// What came of a run: its totals, also those of a run an error cut short up
// to the error (none where it could not count), and whether it failed: an
// error cut it short or its log could not be written.
struct TRunResult {
  std::optional<TGenerationSummary> Summary;
  bool Failed = false;
};

// Runs `settings` into `store`; the log goes to standard output (or, quiet,
// only its messages to standard error). When an error cut the run short or
// its log could not be written, the reason goes to standard error and `json`.
TRunResult Run(const TGenerationSettings& settings, bool quiet, TLogTarget& target,
               TDeviceFileStore& store, TCommandObserver& observer, TJsonReport* json) {
  TStreamGenerationLog log(target.Stream());
  TRunResult result;
  const auto fail = [&](const TFailure& failure) {
    if (failure.Path.empty()) {
      PrintError(failure.Reason);
    } else {
      PrintFailure(failure.Path, failure.Reason);
    }
    if (json != nullptr) json->Error(failure.Path, failure.Reason);
    result.Failed = true;
    return result;
  };
  try {
    result.Summary = GenerateConfigurations(settings, log, store, &observer);
  } catch (const std::exception& e) {
    result.Summary = observer.CutShort();
    // A device file whose failure ends the run (DES) is said as the run's
    // event tells it: the file and the system's reason.
    fail(observer.RunEndingFailure() ? *observer.RunEndingFailure() : FailureOf(e));
    // A log file cut short still gets its name: it tells what was done.
    if (target.IsFile()) FinishLog(log, target);
    return result;
  }
  // A log that could not be written all the way (its reader gone, a full
  // disk) or not named fails the run, which has written every device file
  // all the same.
  if (const std::string reason = target.Finish(log.Finish()); !reason.empty()) {
    return fail({target.Name(), "cannot write the log: " + reason});
  }
  // Quiet, standard error carries the log's messages: where it failed there
  // is nowhere left to say so, but the status still tells.
  result.Failed = quiet && std::ferror(stderr);
  return result;
}

// The JSON document of a command that failed before its run: no entries.
void PrintJsonFailure(const TGenerateOptions& options, bool dryRun, const TFailure& failure,
                      int status) {
  TJsonReport json(stdout, dryRun ? "check" : "generate", dryRun, options.Settings, options.Update,
                   options.JsonLines ? TJsonReport::jfLines : TJsonReport::jfDocument);
  json.Error(failure.Path, failure.Reason);
  json.Finish(nullptr, false, status);
}

// Runs one generate or check with its log, its JSON result and its status.
int RunCommand(const TGenerateOptions& options, bool dryRun) {
  CheckLogFile(options);  // before anything is read
  TGenerationSettings settings;
  try {
    settings = SettingsOf(options);
  } catch (const TConfigError& e) {  // said and answered by main
    if (options.Json || options.JsonLines) {
      PrintJsonFailure(options, dryRun, {e.Path, e.Reason}, kExitConfig);
    }
    throw;
  }
  std::optional<TJsonReport> json;
  const auto startJson = [&] {
    if (!options.Json && !options.JsonLines) return;
    json.emplace(stdout, dryRun ? "check" : "generate", dryRun, settings, options.Update,
                 options.JsonLines ? TJsonReport::jfLines : TJsonReport::jfDocument);
  };
  // A folder that is not there: said once, before any device file.
  if (const std::string problem = OutputFolderProblem(settings); !problem.empty()) {
    PrintFailure(settings.OutputFolder, problem);
    startJson();
    if (json) {
      json->OutputFolderUnusable(settings.OutputFolder, problem);
      json->Finish(nullptr, false, kExitFailed);
    }
    return kExitFailed;
  }
  WarnIfInputsServed(
      DeviceFileFolderOf(settings).Folder, settings.GivenAccess,
      {{settings.MacListFromStandardInput ? "" : settings.MacListPath, "the SIP passwords"},
       {options.KeyFile, "the key of the device files"}});
  TLogTarget target(options);
  if (target.Error() != 0) {
    PrintFailure(options.LogFile, ErrorText(target.Error()));
    if (options.Json || options.JsonLines) {
      PrintJsonFailure(options, dryRun, {options.LogFile, ErrorText(target.Error())}, kExitFailed);
    }
    return kExitFailed;
  }
  startJson();
  const std::unique_ptr<TDeviceFileStore> store = StoreFor(options, settings, dryRun);
  TProgressLine progress(
      ShowsProgress(options.Progress, options.Quiet || options.Json || options.JsonLines),
      {"the list", "line", dryRun ? "file to write" : "file written",
       dryRun ? "files to write" : "files written", "rejected"});
  TCommandObserver observer(options.Quiet, {.Repeats = true, .Changes = options.ListChanges},
                            json ? &*json : nullptr, progress);
  TRunResult run;
  {
    const TStopSignals stopSignals;
    run = Run(settings, options.Quiet, target, *store, observer, json ? &*json : nullptr);
  }
  progress.End();  // before the closing words
  const TGenerationSummary* counted = run.Summary ? &*run.Summary : nullptr;
  const TGenerationSummary* result = run.Failed ? nullptr : counted;
  if (result && (options.Summary || dryRun)) PrintSummary(*result, dryRun, options.Update);
  const std::vector<TRepeatedMac> repeated = observer.Repeated();
  if (dryRun) {
    if (result && options.ListChanges) observer.PrintChanges();
    PrintRepeated(repeated);
    if (options.Orphans) {
      PrintOrphans(settings, result && result->Completed, *store, json ? &*json : nullptr);
    }
  } else {
    PrintRepeated(repeated, true);
  }
  if (json) json->SetDuplicates(repeated);
  // What was written counts, also in a run that failed afterwards.
  const bool changed = counted && counted->FilesWritten + counted->FilesUpdated > 0;
  int status = result ? ExitStatusOf(*result) : kExitFailed;
  // A Ctrl-Z that cut an input is no log message, but a script that asks
  // for detail hears of it.
  if (options.DetailedExitCodes && status == kExitClean && result->InputsCut > 0) {
    status = kExitMessages;
  }
  if (result && result->Stopped) {
    // The shell's status for a process that the signal ended, unless what
    // was written could not be synced, which is worse.
    if (result->SyncError == 0) status = kExitSignalBase + TStopSignals::Received();
    std::fprintf(stderr, "tollvane-cli: interrupted after line %d: %s\n", result->StoppedAfterLine,
                 (Count(result->FilesWritten + result->FilesUpdated, "file", "files") +
                  (dryRun ? " to write" : " written"))
                     .c_str());
  }
  if (options.DetailedExitCodes && status == kExitClean && changed) status = kExitChanged;
  if (json && !json->Finish(counted, changed, status)) {
    PrintFailure("standard output", "cannot write the result: " + ErrorText(errno));
    return kExitFailed;
  }
  return status;
}

}  // namespace

int RunGenerate(const TGenerateOptions& options) { return RunCommand(options, false); }

int RunCheck(const TGenerateOptions& options) { return RunCommand(options, true); }

}  // namespace tollvane::cli
