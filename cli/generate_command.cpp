#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "cli/stream_log.h"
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

// Runs `options` into `store`; the log goes to standard output (or, quiet,
// only its problems to standard error).
int Run(const TGenerateOptions& options, TDeviceFileStore& store, bool summary, bool dryRun) {
  TGenerationSettings settings = options.Settings;
  settings.KeyText = ReadKeyText(options.KeyFile);
  TStreamGenerationLog log(options.Quiet ? nullptr : stdout, options.Quiet ? stderr : nullptr);
  TGenerationSummary result;
  try {
    result = GenerateConfigurations(settings, log, store);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tollvane-cli: %s\n", e.what());
    return kExitFailed;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tollvane-cli: cannot write the log to standard output: %s\n",
                 std::strerror(errno));
    return kExitFailed;
  }
  if (summary) PrintSummary(result, dryRun);
  return ExitStatusOf(result);
}

}  // namespace

int RunGenerate(const TGenerateOptions& options) {
  TDiskDeviceFileStore store;
  return Run(options, store, options.Summary, false);
}

int RunCheck(const TGenerateOptions& options) {
  TDryRunDeviceFileStore store;
  const int status = Run(options, store, true, true);
  // Entries asked for more than once: the same MAC address written twice.
  const std::string head =
      BuildOutputPath(options.Settings.TemplatePath, options.Settings.FilePrefix, "");
  std::map<std::string, int> repeated;
  for (const auto& [path, count] : store.Requests()) {
    if (count < 2) continue;
    std::string mac = path.substr(0, path.size() - 4).substr(head.size() - 4);
    repeated.emplace(std::move(mac), count);
  }
  if (repeated.empty()) {
    std::fprintf(stderr, "No MAC address occurs more than once.\n");
  }
  for (const auto& [mac, count] : repeated) {
    std::fprintf(stderr, "MAC address %s has %d entries in the list\n", mac.c_str(), count);
  }
  return status;
}

}  // namespace tollvane::cli
