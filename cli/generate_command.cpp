#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_report.h"
#include "cli/key_source.h"
#include "cli/messages.h"
#include "cli/stream_log.h"
#include "cli/terminal_text.h"
#include "generator/device_file_name.h"
#include "generator/device_file_store.h"
#include "generator/mac_table.h"
#include "generator/orphan_files.h"
#include "generator/template_text.h"
#include "generator/updating_store.h"
#include "platform/file_access.h"
#include "platform/stop_signals.h"

#ifdef _WIN32
#include "platform/windows_files.h"
#else
#include <fcntl.h>
#include <unistd.h>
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
  TCommandObserver(bool quiet, TEntryRecords records, TJsonReport* json)
      : quiet_(quiet), records_(records), json_(json) {}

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

  // The telephones with more than one entry, on standard error, in the order
  // of their MAC addresses in one case.
  void PrintRepeated() const {
    std::map<std::string, std::pair<std::string, int>> repeated;
    for (const auto& [folded, count] : repeated_) {
      const std::string first = MacOfKey(*firstSpellings_.Find(folded));
      repeated.try_emplace(FoldCase(first), first, count);
    }
    for (const auto& [folded, entry] : otherEntries_) {
      if (entry.second > 1) repeated.try_emplace(folded, entry);
    }
    for (const auto& [folded, entry] : repeated) {
      WriteText(stderr, "MAC address " + entry.first + " has " + std::to_string(entry.second) +
                            " entries in the list\n");
    }
    if (repeated.empty()) std::fprintf(stderr, "No MAC address occurs more than once.\n");
  }

  // The device files replaced, one path a line, in the order of the list.
  void PrintChanges() const {
    for (const std::string& path : changes_) WriteText(stderr, path + "\n");
  }

  const THandledDeviceFiles& Listed() const { return listed_; }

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
      case reFailed:
        PrintFailure(event.Path, event.Error != 0 ? ErrorText(event.Error) : "cannot be created");
        break;
      case reTooLong:
        PrintFailure(event.Path, "the configuration is too long for the cipher (max " +
                                     std::to_string(event.Limit) + " bytes)");
        break;
      case reSyncFailed:
        PrintFailure(event.Path.empty() ? "." : event.Path,
                     "cannot sync the device files to disk: " + ErrorText(event.Error));
        break;
      default:
        break;
    }
  }

  // One more entry of the telephone `mac`. A million telephones fit in a
  // few megabytes: each address is kept as 8 bytes with its first spelling,
  // and only those listed more than once get a count.
  void CountEntry(std::string_view mac) {
    std::uint64_t key = 0;
    if (!PackMacAddress(mac, key)) {  // a block list's address of fewer digits
      auto [it, added] = otherEntries_.try_emplace(FoldCase(mac), std::string(mac), 0);
      ++it->second.second;
    } else if (firstSpellings_.Insert(key) != nullptr) {
      auto [it, added] = repeated_.try_emplace(FoldedKey(key), 1);
      ++it->second;
    }
  }

  bool quiet_;
  TEntryRecords records_;
  TJsonReport* json_;
  TMacTable firstSpellings_{kMacAddressBits};  // every MAC address, as first spelled
  std::map<std::uint64_t, int> repeated_;      // entries of those listed more than once
  // Per MAC address of another form in one case: its first spelling and entries.
  std::map<std::string, std::pair<std::string, int>> otherEntries_;
  std::vector<std::string> changes_;
  THandledDeviceFiles listed_;
};

// The device files of the output folder that no entry of the list names.
void PrintOrphans(const TGenerationSettings& settings, bool completed,
                  const TCommandObserver& observer) {
  if (!completed) {
    std::fprintf(stderr, "The run was cut short: device files outside the list are not listed.\n");
    return;
  }
  std::vector<std::string> orphans;
  if (const int error = FindOrphanDeviceFiles(settings, observer.Listed(), orphans)) {
    const std::string folder = DeviceFileFolderOf(settings).Folder;
    PrintFailure(folder.empty() ? "." : folder, "cannot be listed: " + ErrorText(error));
    return;
  }
  for (const std::string& path : orphans) {
    WriteText(stderr, "Device file " + path + " is not in the list\n");
  }
  if (orphans.empty()) std::fprintf(stderr, "No device file outside the list.\n");
}

std::unique_ptr<TDeviceFileStore> StoreFor(const TGenerateOptions& options, bool dryRun) {
  if (options.Update) return std::make_unique<TUpdatingDeviceFileStore>(dryRun, !options.NoSync);
  if (dryRun) return std::make_unique<TDryRunDeviceFileStore>();
  return std::make_unique<TDiskDeviceFileStore>(!options.NoSync);
}

TGenerationSettings SettingsOf(const TGenerateOptions& options) {
  TGenerationSettings settings = options.Settings;
  settings.KeyText = ReadKeyText(options.KeyFile);
  WarnIfWeakKey(settings.KeyText, settings.Method);
  return settings;
}

// Where the log goes: standard output, a --log file, or nowhere (quiet, or
// JSON on standard output). A --log file is replaced, 0600 when created.
class TLogTarget {
 public:
  explicit TLogTarget(const TGenerateOptions& options) {
    if (!options.LogFile.empty()) {
      file_ = OpenLogFile(options.LogFile, error_);
      stream_ = file_;
      name_ = options.LogFile;
    } else if (!options.Quiet && !options.Json) {
      stream_ = stdout;
    }
  }
  ~TLogTarget() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TLogTarget(const TLogTarget&) = delete;
  TLogTarget& operator=(const TLogTarget&) = delete;

  int Error() const { return error_; }
  std::FILE* Stream() const { return stream_; }
  const std::string& Name() const { return name_; }

 private:
  static std::FILE* OpenLogFile(const std::string& path, int& error) {
#ifdef _WIN32
    std::FILE* file = ::_wfopen(windows::WideFromUtf8(path).c_str(), L"wb");
#else
    // Not through a symbolic link; 0600 when created, for the log repeats the list.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr) ::close(fd);
#endif
    error = file == nullptr ? errno : 0;
    return file;
  }

  std::FILE* file_ = nullptr;
  std::FILE* stream_ = nullptr;
  int error_ = 0;
  std::string name_ = "standard output";
};

// Runs `settings` into `store`; the log goes to standard output (or, quiet,
// only its messages to standard error). Nothing when an error cut the run
// short or its log could not be written; the reason is on standard error then.
std::optional<TGenerationSummary> Run(const TGenerationSettings& settings, bool quiet,
                                      const TLogTarget& target, TDeviceFileStore& store,
                                      TCommandObserver& observer) {
  TStreamGenerationLog log(target.Stream());
  TGenerationSummary result;
  try {
    result = GenerateConfigurations(settings, log, store, &observer);
  } catch (const std::exception& e) {
    PrintException(e);
    return std::nullopt;
  }
  // A log that could not be written all the way (its reader gone, a full
  // disk) fails the run, which has written every device file all the same.
  if (const int error = log.Finish()) {
    PrintFailure(target.Name(), "cannot write the log: " + ErrorText(error));
    return std::nullopt;
  }
  // Quiet, standard error carries the log's messages: where it failed there
  // is nowhere left to say so, but the status still tells.
  if (quiet && std::ferror(stderr)) return std::nullopt;
  return result;
}

// Runs one generate or check with its log, its JSON result and its status.
int RunCommand(const TGenerateOptions& options, bool dryRun) {
  const TGenerationSettings settings = SettingsOf(options);
  TLogTarget target(options);
  if (target.Error() != 0) {
    PrintFailure(options.LogFile, ErrorText(target.Error()));
    return kExitFailed;
  }
  std::optional<TJsonReport> json;
  if (options.Json) json.emplace(stdout, dryRun ? "check" : "generate", settings, options.Update);
  const std::unique_ptr<TDeviceFileStore> store = StoreFor(options, dryRun);
  TCommandObserver observer(options.Quiet,
                            {.Repeats = dryRun,
                             .Changes = options.ListChanges,
                             .Listed = options.Orphans},
                            json ? &*json : nullptr);
  std::optional<TGenerationSummary> result;
  {
    const TStopSignals stopSignals;
    result = Run(settings, options.Quiet, target, *store, observer);
  }
  if (result && (options.Summary || dryRun)) PrintSummary(*result, dryRun, options.Update);
  if (dryRun) {
    if (result && options.ListChanges) observer.PrintChanges();
    observer.PrintRepeated();
    if (options.Orphans) PrintOrphans(settings, result && result->Completed, observer);
  }
  const bool changed = result && result->FilesWritten + result->FilesUpdated > 0;
  int status = result ? ExitStatusOf(*result) : kExitFailed;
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
  if (json && !json->Finish(result ? &*result : nullptr, changed, status)) {
    PrintFailure("standard output", "cannot write the result: " + ErrorText(errno));
    return kExitFailed;
  }
  return status;
}

}  // namespace

int RunGenerate(const TGenerateOptions& options) { return RunCommand(options, false); }

int RunCheck(const TGenerateOptions& options) { return RunCommand(options, true); }

}  // namespace tollvane::cli
