#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "cli/stream_log.h"
#include "cli/terminal_text.h"
#include "generator/device_file_store.h"
#include "generator/device_writer.h"

namespace tollvane::cli {

namespace {

int ExitStatusOf(const TGenerationSummary& summary) {
  if (!summary.Completed) return kExitFailed;
  return summary.Messages() == 0 ? kExitClean : kExitMessages;
}

void PrintSummary(const TGenerationSummary& summary, bool dryRun) {
  std::fprintf(stderr,
               dryRun ? "%d files to write, %d lines rejected, %d files exist%s\n"
                      : "%d files written, %d lines rejected, %d files existed%s\n",
               summary.FilesWritten, summary.LinesRejected, summary.FilesExisting,
               summary.Completed ? "" : " (run aborted)");
}

// What the command line takes from the run's events: with `quiet`, every
// message goes to standard error as the run makes it; with `countEntries`,
// the entries of each MAC address are counted. A template too large to read
// is named on standard error, since the log cannot tell why.
class TCommandObserver final : public TGenerationObserver {
 public:
  TCommandObserver(bool quiet, bool countEntries) : quiet_(quiet), countEntries_(countEntries) {}

  void OnEvent(const TRunEvent& event) override {
    if (event.Kind == reTemplateUnreadable && event.Error == EFBIG) {
      PrintError(std::string(event.Path) + ": larger than " +
                 std::to_string(kMaxTemplateBytes >> 20) + " MiB, the most a template may hold");
    }
    if (quiet_ && !event.Message.empty()) WriteText(stderr, event.Message);
    const bool entry = event.Kind == reWritten || event.Kind == reExisted || event.Kind == reFailed;
    if (countEntries_ && entry) ++entries_[std::string(event.MacAddress)];
  }

  // The MAC addresses with more than one entry, on standard error.
  void PrintRepeated() const {
    bool any = false;
    for (const auto& [mac, count] : entries_) {
      if (count < 2) continue;
      WriteText(stderr,
                "MAC address " + mac + " has " + std::to_string(count) + " entries in the list\n");
      any = true;
    }
    if (!any) std::fprintf(stderr, "No MAC address occurs more than once.\n");
  }

 private:
  bool quiet_;
  bool countEntries_;
  std::map<std::string, int> entries_;
};

// Runs `options` into `store`; the log goes to standard output (or, quiet,
// only its messages to standard error).
int Run(const TGenerateOptions& options, TDeviceFileStore& store, TCommandObserver& observer,
        bool dryRun) {
  TGenerationSettings settings = options.Settings;
  settings.KeyText = ReadKeyText(options.KeyFile);
  if (settings.Method != emNone) WarnIfWeakKey(settings.KeyText);
  TStreamGenerationLog log(options.Quiet ? nullptr : stdout);
  TGenerationSummary result;
  try {
    result = GenerateConfigurations(settings, log, store, &observer);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    PrintError(e.what());
    return kExitFailed;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tollvane-cli: cannot write the log to standard output: %s\n",
                 std::strerror(errno));
    return kExitFailed;
  }
  if (options.Summary || dryRun) PrintSummary(result, dryRun);
  return ExitStatusOf(result);
}

}  // namespace

int RunGenerate(const TGenerateOptions& options) {
  TDiskDeviceFileStore store;
  TCommandObserver observer(options.Quiet, false);
  return Run(options, store, observer, false);
}

int RunCheck(const TGenerateOptions& options) {
  TDryRunDeviceFileStore store;
  TCommandObserver observer(options.Quiet, true);
  const int status = Run(options, store, observer, true);
  observer.PrintRepeated();
  return status;
}

}  // namespace tollvane::cli
