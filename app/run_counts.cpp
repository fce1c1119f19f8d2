#include "app/run_counts.h"

namespace tollvane {

namespace {

std::string Count(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string RunningCountsText(const TGenerationSummary& counts, bool update) {
  std::string text = Count(counts.FilesWritten, "file", "files") + " written, ";
  if (update) {
    text += std::to_string(counts.FilesUpdated) + " updated, " +
            std::to_string(counts.FilesUnchanged) + " unchanged, ";
  }
  return text + Count(counts.LinesRejected, "line", "lines") + " rejected";
}

std::string FinalCountsText(const TGenerationSummary& summary, bool update) {
  std::string text = RunningCountsText(summary, update) + ", " +
                     Count(summary.FilesFailed, "file", "files") + " not written, " +
                     Count(summary.FilesExisting, "file", "files") + " existed";
  if (summary.InputsCut > 0) {
    text += summary.InputsCut == 1 ? "; an input ends at a Ctrl-Z, the bytes after it ignored"
                                   : "; both inputs end at a Ctrl-Z, the bytes after it ignored";
  }
  if (summary.SyncError != 0) {
    text += " (not synced to disk)";
  } else if (summary.Stopped) {
    text += " (stopped)";
  } else if (!summary.Completed) {
    text += " (run aborted)";
  }
  return text;
}

}  // namespace tollvane
