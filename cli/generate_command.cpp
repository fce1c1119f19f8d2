#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "cli/stream_log.h"
#include "generator/device_file_store.h"
#include "generator/device_writer.h"
#include "generator/orphan_files.h"
#include "generator/updating_store.h"

namespace tollvane::cli {

namespace {

int ExitStatusOf(const TGenerationSummary& summary) {
  if (!summary.Completed) return kExitFailed;
  return summary.Messages() == 0 ? kExitClean : kExitMessages;
}

void PrintSummary(const TGenerationSummary& summary, bool dryRun, bool update) {
  const char* aborted = summary.Completed ? "" : " (run aborted)";
  if (update) {
    std::fprintf(stderr,
                 dryRun ? "%d to write, %d to update, %d unchanged, %d lines rejected, "
                          "%d files exist%s\n"
                        : "%d files written, %d updated, %d unchanged, %d lines rejected, "
                          "%d files existed%s\n",
                 summary.FilesWritten, summary.FilesUpdated, summary.FilesUnchanged,
                 summary.LinesRejected, summary.FilesExisting, aborted);
    return;
  }
  std::fprintf(stderr,
               dryRun ? "%d files to write, %d lines rejected, %d files exist%s\n"
                      : "%d files written, %d lines rejected, %d files existed%s\n",
               summary.FilesWritten, summary.LinesRejected, summary.FilesExisting, aborted);
}

bool IsEntry(TRunEventKind kind) {
  return kind == reWritten || kind == reExisted || kind == reFailed || kind == reUpdated ||
         kind == reUnchanged;
}

// What check keeps of a run's entries for its report.
struct TEntryRecords {
  bool Repeats = false;  // the number of entries of each MAC address
  bool Changes = false;  // the device files replaced, in the order of the list
  bool Listed = false;   // the device file of every entry
};

// What the command line takes from the run's events: with `quiet`, every
// message goes to standard error as the run makes it; besides, what `records`
// asks for.
class TCommandObserver final : public TGenerationObserver {
 public:
  TCommandObserver(bool quiet, TEntryRecords records) : quiet_(quiet), records_(records) {}

  void OnEvent(const TRunEvent& event) override {
    if (quiet_ && !event.Message.empty()) {
      std::fwrite(event.Message.data(), 1, event.Message.size(), stderr);
    }
    if (!IsEntry(event.Kind)) return;
    if (records_.Repeats) ++entries_[std::string(event.MacAddress)];
    if (records_.Changes && event.Kind == reUpdated) changes_.emplace_back(event.Path);
    if (records_.Listed) listed_.emplace(event.Path);
  }

  // The MAC addresses with more than one entry, on standard error.
  void PrintRepeated() const {
    bool any = false;
    for (const auto& [mac, count] : entries_) {
      if (count < 2) continue;
      std::fprintf(stderr, "MAC address %s has %d entries in the list\n", mac.c_str(), count);
      any = true;
    }
    if (!any) std::fprintf(stderr, "No MAC address occurs more than once.\n");
  }

  // The device files replaced, one path a line, in the order of the list.
  void PrintChanges() const {
    for (const std::string& path : changes_) std::fprintf(stderr, "%s\n", path.c_str());
  }

  const std::unordered_set<std::string>& Listed() const { return listed_; }

 private:
  bool quiet_;
  TEntryRecords records_;
  std::map<std::string, int> entries_;
  std::vector<std::string> changes_;
  std::unordered_set<std::string> listed_;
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
    const std::string folder = OutputFolderOf(settings);
    std::fprintf(stderr, "tollvane-cli: cannot list the folder %s: %s\n",
                 folder.empty() ? "." : folder.c_str(), std::strerror(error));
    return;
  }
  for (const std::string& path : orphans) {
    std::fprintf(stderr, "Device file %s is not in the list\n", path.c_str());
  }
  if (orphans.empty()) std::fprintf(stderr, "No device file outside the list.\n");
}

std::unique_ptr<TDeviceFileStore> StoreFor(const TGenerateOptions& options, bool dryRun) {
  if (options.Update) return std::make_unique<TUpdatingDeviceFileStore>(dryRun);
  if (dryRun) return std::make_unique<TDryRunDeviceFileStore>();
  return std::make_unique<TDiskDeviceFileStore>();
}

// Runs `settings` into `store`; the log goes to standard output (or, quiet,
// only its messages to standard error). Nothing when an error cut the run
// short; its message is on standard error then.
std::optional<TGenerationSummary> Run(const TGenerationSettings& settings, bool quiet,
                                      TDeviceFileStore& store, TCommandObserver& observer) {
  TStreamGenerationLog log(quiet ? nullptr : stdout);
  TGenerationSummary result;
  try {
    result = GenerateConfigurations(settings, log, store, &observer);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tollvane-cli: %s\n", e.what());
    return std::nullopt;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tollvane-cli: cannot write the log to standard output: %s\n",
                 std::strerror(errno));
    return std::nullopt;
  }
  return result;
}

TGenerationSettings SettingsOf(const TGenerateOptions& options) {
  TGenerationSettings settings = options.Settings;
  settings.KeyText = ReadKeyText(options.KeyFile);
  return settings;
}

}  // namespace

int RunGenerate(const TGenerateOptions& options) {
  const TGenerationSettings settings = SettingsOf(options);
  const std::unique_ptr<TDeviceFileStore> store = StoreFor(options, false);
  TCommandObserver observer(options.Quiet, {});
  const std::optional<TGenerationSummary> result = Run(settings, options.Quiet, *store, observer);
  if (!result) return kExitFailed;
  if (options.Summary) PrintSummary(*result, false, options.Update);
  return ExitStatusOf(*result);
}

int RunCheck(const TGenerateOptions& options) {
  const TGenerationSettings settings = SettingsOf(options);
  const std::unique_ptr<TDeviceFileStore> store = StoreFor(options, true);
  TCommandObserver observer(
      options.Quiet, {.Repeats = true, .Changes = options.ListChanges, .Listed = options.Orphans});
  const std::optional<TGenerationSummary> result = Run(settings, options.Quiet, *store, observer);
  if (result) {
    PrintSummary(*result, true, options.Update);
    if (options.ListChanges) observer.PrintChanges();
  }
  observer.PrintRepeated();
  if (options.Orphans) PrintOrphans(settings, result && result->Completed, observer);
  return result ? ExitStatusOf(*result) : kExitFailed;
}

}  // namespace tollvane::cli
