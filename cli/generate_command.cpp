#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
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
#include "cli/stream_log.h"
#include "cli/terminal_text.h"
#include "generator/device_file_name.h"
#include "generator/device_file_store.h"
#include "generator/mac_table.h"
#include "generator/orphan_files.h"
#include "generator/template_text.h"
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

// "the text ends at the Ctrl-Z at byte 100; 2,841 bytes after it are ignored".
std::string CutText(const TCtrlZCut& cut) {
  return "the text ends at the Ctrl-Z at byte " + Grouped(cut.At) + "; " + Grouped(cut.Ignored) +
         (cut.Ignored == 1 ? " byte after it is ignored" : " bytes after it are ignored");
}

// An input as standard error names it: the list from standard input as that.
std::string InputName(std::string_view path) {
  return path == "-" ? "standard input" : std::string(path);
}

void PrintSummary(const TGenerationSummary& summary, bool dryRun, bool update) {
  std::string text;
  if (update) {
    text = dryRun ? std::to_string(summary.FilesWritten) + " to write, " +
                        std::to_string(summary.FilesUpdated) + " to update, "
                  : Count(summary.FilesWritten, "file", "files") + " written, " +
                        std::to_string(summary.FilesUpdated) + " updated, ";
    text += std::to_string(summary.FilesUnchanged) + " unchanged, ";
  } else {
    text = Count(summary.FilesWritten, "file", "files") + (dryRun ? " to write, " : " written, ");
  }
  text += Count(summary.LinesRejected, "line", "lines") + " rejected, " +
          Count(summary.FilesFailed, "file", "files") +
          (dryRun ? " cannot be written, " : " not written, ") +
          Count(summary.FilesExisting, "file", "files") +
          (dryRun ? (summary.FilesExisting == 1 ? " exists" : " exist") : " existed");
  if (summary.SyncError != 0) {
    text += " (not synced to disk)";
  } else if (summary.Stopped) {
    text += " (interrupted)";
  } else if (!summary.Completed) {
    text += " (run aborted)";
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool IsEntry(TRunEventKind kind) {
  return kind == reWritten || kind == reExisted || kind == reFailed || kind == reTooLong ||
         kind == reUpdated || kind == reUnchanged;
}

// What check keeps of a run's entries for its report.
struct TEntryRecords {
  bool Repeats = false;  // the number of entries of each telephone
  bool Changes = false;  // the device files replaced, in the order of the list
  bool Listed = false;   // the device file of every entry
};

// What the command line takes from the run's events: the reason of every
// failure, as it happens; with `quiet`, every message of the log; besides,
// what `records` asks for.
class TCommandObserver final : public TGenerationObserver {
 public:
  TCommandObserver(bool quiet, TEntryRecords records, TJsonReport* json, TProgressLine& progress)
      : quiet_(quiet), records_(records), json_(json), progress_(progress) {}

  void OnProgress(const TRunProgress& progress) override {
    progress_.Report({.BytesRead = progress.ListBytesRead,
                      .Size = progress.ListSize,
                      .Units = static_cast<std::uint64_t>(progress.LinesRead),
                      .Taken = static_cast<std::uint64_t>(progress.Counts.FilesWritten +
                                                          progress.Counts.FilesUpdated),
                      .Rejected = static_cast<std::uint64_t>(progress.Counts.LinesRejected)});
  }

  // A stop signal (platform/stop_signals.h) ends the run between entries.
  bool StopRequested() override { return TStopSignals::Received() != 0; }

  void OnEvent(const TRunEvent& event) override {
    if (json_ != nullptr) json_->OnEvent(event);
    if (quiet_ && !event.Message.empty()) WriteText(stderr, event.Message);
    PrintReason(event);
    if (!IsEntry(event.Kind)) return;
    if (records_.Repeats && !event.RepeatsEntry) CountEntry(event.MacAddress);
    if (records_.Changes && event.Kind == reUpdated) changes_.emplace_back(event.Path);
    if (records_.Listed) listed_.Add(std::string(event.Path));
  }

  // The telephones with more than one entry, in the order of their MAC
  // addresses in one case.
  std::vector<TRepeatedMac> Repeated() const {
    std::map<std::string, TRepeatedMac> repeated;
    for (const auto& [folded, entry] : repeated_) {
      TRepeatedMac mac{MacOfKey(entry.Spellings.front()), entry.Entries, {}};
      for (const std::uint64_t spelling : entry.Spellings) mac.Spellings.push_back(MacOfKey(spelling));
      repeated.try_emplace(FoldCase(mac.Mac), std::move(mac));
    }
    for (const auto& [folded, entry] : otherEntries_) {
      if (entry.Entries > 1) repeated.try_emplace(folded, entry);
    }
    std::vector<TRepeatedMac> list;
    for (auto& [folded, mac] : repeated) list.push_back(std::move(mac));
    return list;
  }

  // The telephones with more than one entry, on standard error; with
  // `spelledApart`, only those the list spells in more than one way, which
  // the log does not tell of.
  void PrintRepeated(bool spelledApart = false) const {
    const std::vector<TRepeatedMac> repeated = Repeated();
    bool any = false;
    for (const TRepeatedMac& mac : repeated) {
      if (spelledApart && mac.Spellings.size() < 2) continue;
      std::string also;
      for (std::size_t i = 1; i < mac.Spellings.size(); ++i) {
        also += (also.empty() ? " (also as " : ", ") + mac.Spellings[i];
      }
      if (!also.empty()) also += ")";
      WriteText(stderr, "MAC address " + mac.Mac + " has " + std::to_string(mac.Entries) +
                            " entries in the list" + also + "\n");
      any = true;
    }
    if (!any && !spelledApart) std::fprintf(stderr, "No MAC address occurs more than once.\n");
  }

  // The device files replaced, one path a line, in the order of the list.
  void PrintChanges() const {
    for (const std::string& path : changes_) WriteText(stderr, path + "\n");
  }

  const THandledDeviceFiles& Listed() const { return listed_; }

  void OnCutShort(const TGenerationSummary& soFar) override { cutShort_ = soFar; }
  // The totals of a run an exception ended, up to it.
  const std::optional<TGenerationSummary>& CutShort() const { return cutShort_; }

 private:
  static void PrintReason(const TRunEvent& event) {
    switch (event.Kind) {
      case reTemplateUnreadable:
        PrintFailure(event.Path, event.Error == EFBIG
                                     ? "larger than " + std::to_string(kMaxTemplateBytes >> 20) +
                                           " MiB, the most a template may hold"
                                     : RegularFileErrorText(event.Error));
        break;
      case reMacListUnreadable:
        PrintFailure(event.Path, ErrorText(event.Error));
        break;
      case reExisted:  // a file it may not read, or another user's: why it stays
        if (event.Error != 0) PrintFailure(event.Path, ErrorText(event.Error));
        break;
      case reFailed:  // one that ends the run is said with the run's error
        if (!event.EndsRun) {
          PrintFailure(event.Path, event.Error != 0 ? ErrorText(event.Error) : "cannot be created");
        }
        break;
      case reTooLong:
        PrintFailure(event.Path, TooLongReason(nullptr, event.Limit));
        break;
      case reSyncFailed:
        PrintFailure(FolderName(event.Path), SyncFailureReason(event.Error));
        break;
      case reTemplateCut:
      case reMacListCut:
        PrintFailure(InputName(event.Path), CutText(event.Cut));
        break;
      case reLineHeldCR:
        PrintFailure(InputName(event.Path), "line " + std::to_string(event.LineNumber) +
                                                " holds a CR (0x0D) that ends no line, which "
                                                "is dropped");
        break;
      case reLineHeldNul:
        PrintFailure(InputName(event.Path), "line " + std::to_string(event.LineNumber) +
                                                " holds a NUL byte (0x00), which is taken as it "
                                                "stands");
        break;
      case reTemporariesRemoved:
        PrintFailure(FolderName(event.Path),
                     "removed " +
                         Count(static_cast<int>(event.Limit), "hidden temporary file",
                               "hidden temporary files") +
                         " left by runs that did not finish");
        break;
      default:
        break;
    }
  }

  // One more entry of the telephone `mac`. A million telephones fit in a
  // few megabytes: each address is kept as 8 bytes with its first spelling,
  // and only those listed more than once get a count and their spellings.
  void CountEntry(std::string_view mac) {
    std::uint64_t key = 0;
    if (!PackMacAddress(mac, key)) {  // a block list's address of fewer digits
      auto [it, added] = otherEntries_.try_emplace(FoldCase(mac), TRepeatedMac{std::string(mac), 0, {}});
      ++it->second.Entries;
      std::vector<std::string>& spellings = it->second.Spellings;
      if (std::find(spellings.begin(), spellings.end(), mac) == spellings.end()) {
        spellings.emplace_back(mac);
      }
    } else if (const std::uint64_t* first = firstSpellings_.Insert(key)) {
      auto [it, added] = repeated_.try_emplace(FoldedKey(key), TSpellings{1, {*first}});
      ++it->second.Entries;
      std::vector<std::uint64_t>& spellings = it->second.Spellings;
      if (std::find(spellings.begin(), spellings.end(), key) == spellings.end()) {
        spellings.push_back(key);
      }
    }
  }

  struct TSpellings {
    int Entries = 0;
    std::vector<std::uint64_t> Spellings;  // keys, the first spelling first
  };

  bool quiet_;
  TEntryRecords records_;
  TJsonReport* json_;
  TProgressLine& progress_;
  TMacTable firstSpellings_{kMacAddressBits};  // every MAC address, as first spelled
  std::map<std::uint64_t, TSpellings> repeated_;  // those listed more than once
  // Per MAC address of another form in one case: its entries and spellings.
  std::map<std::string, TRepeatedMac> otherEntries_;
  std::vector<std::string> changes_;
  THandledDeviceFiles listed_;
  std::optional<TGenerationSummary> cutShort_;
};

// The device files of the output folder that no entry of the list names.
void PrintOrphans(const TGenerationSettings& settings, bool completed,
                  const TCommandObserver& observer, TJsonReport* json) {
  if (!completed) {
    std::fprintf(stderr, "The run was cut short: device files outside the list are not listed.\n");
    return;
  }
  std::vector<std::string> orphans;
  if (const int error = FindOrphanDeviceFiles(settings, observer.Listed(), orphans)) {
    const std::string folder = DeviceFileFolderOf(settings).Folder;
    PrintFailure(FolderName(folder), "cannot be listed: " + ErrorText(error));
    return;
  }
  for (const std::string& path : orphans) {
    WriteText(stderr, "Device file " + path + " is not in the list\n");
  }
  if (orphans.empty()) std::fprintf(stderr, "No device file outside the list.\n");
  if (json != nullptr) json->SetOrphans(orphans);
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
    fail(FailureOf(e));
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
  WarnIfInputsServed(DeviceFileFolderOf(settings).Folder, settings.GivenAccess,
                     {{settings.MacListFromStandardInput ? "" : settings.MacListPath,
                       "the SIP passwords"},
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
  TCommandObserver observer(options.Quiet,
                            {.Repeats = true,
                             .Changes = options.ListChanges,
                             .Listed = options.Orphans},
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
  if (dryRun) {
    if (result && options.ListChanges) observer.PrintChanges();
    observer.PrintRepeated();
    if (options.Orphans) {
      PrintOrphans(settings, result && result->Completed, observer, json ? &*json : nullptr);
    }
  } else {
    observer.PrintRepeated(true);
  }
  if (json) json->SetDuplicates(observer.Repeated());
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
