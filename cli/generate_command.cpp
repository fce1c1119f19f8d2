#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "cli/messages.h"
#include "cli/stream_log.h"
#include "cli/terminal_text.h"
#include "generator/device_file_store.h"
#include "generator/device_writer.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

int ExitStatusOf(const TGenerationSummary& summary) {
  if (!summary.Completed || summary.InputsMissing > 0) return kExitFailed;
  return summary.Messages() == 0 ? kExitClean : kExitMessages;
}

void PrintSummary(const TGenerationSummary& summary, bool dryRun) {
  std::fprintf(stderr,
               dryRun ? "%d files to write, %d lines rejected, %d files exist%s\n"
                      : "%d files written, %d lines rejected, %d files existed%s\n",
               summary.FilesWritten, summary.LinesRejected, summary.FilesExisting,
               summary.Completed ? "" : " (run aborted)");
}

// The MAC address in one letter case: a telephone's, however the list writes it.
std::string FoldCase(std::string_view mac) {
  std::string folded(mac);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

// What the command line takes from the run's events: the reason of every
// failure, as it happens; with `quiet`, every message of the log; with
// `countEntries`, the entries of each telephone.
class TCommandObserver final : public TGenerationObserver {
 public:
  TCommandObserver(bool quiet, bool countEntries) : quiet_(quiet), countEntries_(countEntries) {}

  void OnEvent(const TRunEvent& event) override {
    if (quiet_ && !event.Message.empty()) WriteText(stderr, event.Message);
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
      case reFailed:
        if (event.Limit != 0) {
          PrintFailure(event.Path, "the configuration is too long for the cipher (max " +
                                       std::to_string(event.Limit) + " bytes)");
        } else {
          PrintFailure(event.Path, event.Error != 0 ? ErrorText(event.Error) : "cannot be created");
        }
        break;
      default:
        break;
    }
    const bool entry = event.Kind == reWritten || event.Kind == reExisted || event.Kind == reFailed;
    if (countEntries_ && entry && !event.RepeatsEntry) {
      auto [it, added] = entries_.try_emplace(FoldCase(event.MacAddress), event.MacAddress, 0);
      ++it->second.second;
    }
  }

  // The telephones with more than one entry, on standard error.
  void PrintRepeated() const {
    bool any = false;
    for (const auto& [folded, entry] : entries_) {
      if (entry.second < 2) continue;
      WriteText(stderr, "MAC address " + entry.first + " has " + std::to_string(entry.second) +
                            " entries in the list\n");
      any = true;
    }
    if (!any) std::fprintf(stderr, "No MAC address occurs more than once.\n");
  }

 private:
  bool quiet_;
  bool countEntries_;
  // Per MAC address in one case: its first spelling and its number of entries.
  std::map<std::string, std::pair<std::string, int>> entries_;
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
    PrintException(e);
    return kExitFailed;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    PrintFailure("standard output", "cannot write the log: " + ErrorText(errno));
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
